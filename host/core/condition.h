// The conditions of `exifac find` and `exifac tree`: a category path alone (the files that have
// an attribute under it), or compared with a value: CATPATH=VALUE, <, <=, >, >= and ~ (a part of
// the value, ASCII letters in any case).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "expected.h"

namespace host::catalogue {

enum class Comparison { Has, Equal, Less, LessOrEqual, Greater, GreaterOrEqual, Contains };

struct Condition {
  std::string category;  // a category path in UTF-8, as --json shows it
  Comparison comparison = Comparison::Has;
  std::string operand;           // UTF-8
  std::optional<double> number;  // the operand, when it is a number as a whole
};

// Parses "CATPATH", "CATPATH=VALUE", "CATPATH<VALUE" and so on: the first of = < > ~ ends the
// category path, so a value may hold any of them. A usage error names what is wrong.
Expected<Condition> parseCondition(std::string_view text);

// An attribute as conditions see it: the UTF-8 of its category path and of every level above
// it ("Exif", "Exif\撮影時刻", "Exif\撮影時刻\年"; none without a category path), its value part
// in UTF-8 and the number that value shows.
struct AttributeView {
  std::vector<std::string> levels;
  std::string_view value;
  std::optional<double> number;
};

// The levels of a category path in code page 932, each in UTF-8, split where the plug-in's
// levels are: a backslash that is the second byte of a character splits nothing.
std::vector<std::string> categoryLevels(std::string_view catPath);

// Whether the attribute meets the condition: it lies at the condition's category path or below
// it, and its value compares as asked. With a number as operand the value's number is compared
// (the value must show one); otherwise = is the exact value and <, >, ... the order of the
// tree, in which digits compare as numbers.
bool meets(const Condition& condition, const AttributeView& attribute);

}  // namespace host::catalogue
