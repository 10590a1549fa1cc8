// The catalogue's file: where it lies by default, whether a file is one of ours, its creation
// with the schema, and the connections that read and write it. Refused and never touched: a
// file that is no catalogue of ours, one that a newer exifac wrote, what stands where a file of
// the catalogue's belongs (a link in place of its lock or journal), and, by readers, a catalogue
// of an older schema, which an index brings up to date.
#pragma once

#include <memory>
#include <string>

#include "core/expected.h"
#include "core/owned_folder.h"
#include "sqlite_db.h"

namespace host::catalogue {

// The schema this build writes and reads (PRAGMA user_version).
constexpr int kSchemaVersion = 3;

// "no catalogue at PATH", for every command that reads one.
Error noCatalogueAt(const std::string& path);

// $XDG_DATA_HOME/exifac/catalogue.db, or ~/.local/share/exifac/catalogue.db; refused when
// neither variable gives a place.
Expected<std::string> defaultCataloguePath();

// Whether `path` holds a catalogue of ours (true), or nothing yet: missing or empty (false).
// Reads its header with a plain read, so that a file of another kind is never opened by SQLite,
// which could write beside it; refused otherwise.
Expected<bool> holdsCatalogue(const std::string& path);

// The catalogue at `path` opened to be written: made first when missing or empty, whole or not
// at all (written to a file made new beside it, then renamed into place). The path is followed
// once, to the file it leads to; a link in place of SQLite's journal, WAL or shared-memory file
// there is refused.
Expected<std::unique_ptr<Database>> openForWriting(const std::string& path);

// The catalogue at `path` opened to be read only; refused when there is none, when it is no
// catalogue of ours or a link stands beside it, as for writing, and when an index has to
// upgrade it.
Expected<std::unique_ptr<Database>> openForReading(const std::string& path);

}  // namespace host::catalogue
