// The catalogue's file: where it lies by default, whether a file is one of ours, its creation
// with the schema, and the connections that read and write it.
#pragma once

#include <memory>
#include <string>

#include "sqlite_db.h"

namespace host::catalogue {

// The schema this build writes and reads (PRAGMA user_version).
constexpr int kSchemaVersion = 2;

// A file that is not a catalogue of ours, or one that a newer exifac wrote, or what stands
// where a file of the catalogue's belongs (a link in place of its lock or journal): never
// touched.
struct NotACatalogue : CatalogueError {
  using CatalogueError::CatalogueError;
};

// Inside a catch block: throws the exception caught, a failure of host::OwnedFolder in the
// catalogue's terms (host::ForeignEntry as NotACatalogue, host::FolderError as CatalogueError).
[[noreturn]] void rethrowInCatalogueTerms();

// A catalogue of an older schema, which an index brings up to date; readers refuse it.
struct OutOfDate : CatalogueError {
  using CatalogueError::CatalogueError;
};

// $XDG_DATA_HOME/exifac/catalogue.db, or ~/.local/share/exifac/catalogue.db; throws
// CatalogueError when neither variable gives a place.
std::string defaultCataloguePath();

// Whether `path` holds a catalogue of ours (true), or nothing yet: missing or empty (false).
// Reads its header with a plain read, so that a file of another kind is never opened by SQLite,
// which could write beside it; throws NotACatalogue otherwise.
bool holdsCatalogue(const std::string& path);

// The catalogue at `path` opened to be written: made first when missing or empty, whole or not
// at all (written to a file made new beside it, then renamed into place). The path is followed
// once, to the file it leads to; a link in place of SQLite's journal, WAL or shared-memory file
// there is refused (NotACatalogue). Check holdsCatalogue before.
std::unique_ptr<Database> openForWriting(const std::string& path);

// The catalogue at `path` opened to be read only; throws CatalogueError when there is none,
// NotACatalogue when it is no catalogue of ours or a link stands beside it, as for writing, and
// OutOfDate when an index has to upgrade it.
std::unique_ptr<Database> openForReading(const std::string& path);

}  // namespace host::catalogue
