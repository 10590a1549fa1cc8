// The columns the catalogue derives from the plug-in's bytes, the same for an index that stores a
// file and for an upgrade that derives them anew from the bytes stored.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/file_result.h"
#include "sqlite_db.h"

namespace host::catalogue {

// A file's `taken`: its record's capture time as sortable text; none when it gives no real one.
std::optional<std::string> takenOf(const std::vector<Attribute>& attributes);

// What a file's rows derive from its record, found on its reading thread beside the others, so
// that the one writer thread only writes.
struct DerivedColumns {
  std::optional<std::string> taken;
  std::string commentText;  // the comment's UTF-8 form; empty without one
};

DerivedColumns derivedColumns(const FileResult& file);

// Binds `text` at `index`, or NULL without one.
Statement& bindOptionalText(Statement& statement, int index,
                            const std::optional<std::string>& text);

// Binds what an attribute's text `name` gives, its name_text, value_text and number, at `first`
// and the two parameters after it.
Statement& bindNameTerms(Statement& statement, int first, std::string_view name);

}  // namespace host::catalogue
