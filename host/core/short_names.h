// The short names that conditions take beside category paths: one table, printed by the help and
// the manual page, which says what each name stands for and how its values compare.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace host::catalogue {

// How the values of a name compare with an operand.
enum class ValueKind {
  Text,     // = is the value, blanks at its end left out; < > in the tree's order
  Number,   // the number the value shows; an operand may show its unit (F2.8, 1/125秒, 50mm)
  Date,     // a file's capture time, year to second taken together
  Comment,  // the comment's lines after its label, each a text
  Path,     // a category path: numbers when the operand is one, else text
};

struct ShortName {
  std::string_view name;
  std::string_view alias;  // empty when it has none
  std::string_view path;   // UTF-8, as --json shows the category; empty for the comment
  ValueKind kind;
  std::string_view comparesAs;  // what the table says of the values
  std::string_view example;     // a condition that shows the syntax
};

const std::vector<ShortName>& shortNames();

// The row whose name or alias is `name` in any ASCII case; none for any other text.
const ShortName* findShortName(std::string_view name);

// The row whose path is `path`; none for a path no name stands for.
const ShortName* shortNameOf(std::string_view path);

// The table as the help prints it, one line a name.
std::string shortNamesTable();

}  // namespace host::catalogue
