// The conditions of `exifac find`, `exifac tree` and `exifac html --where`: a short name or a
// category path alone (the files that have it), or compared with values: NAME=V (a ',' between
// values means any of them, and numbers and dates take ranges LOW..HIGH), NAME!=V (the file has
// NAME and none of its values meets V), NAME~T (the value holds T, ASCII letters in any case; a
// glob over the whole value when T holds * or ?), and NAME<V, <=, >, >=.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "expected.h"
#include "short_names.h"

namespace host::catalogue {

enum class Comparison {
  Has,
  Equal,
  NotEqual,
  Less,
  LessOrEqual,
  Greater,
  GreaterOrEqual,
  Contains
};

// The values from `low` to `high`, each end left out when strict; no end: no bound there.
template <typename T>
struct Range {
  std::optional<T> low;
  std::optional<T> high;
  bool lowStrict = false;
  bool highStrict = false;

  bool holds(const T& value) const {
    if (low && (lowStrict ? !(*low < value) : value < *low)) return false;
    return !high || (highStrict ? value < *high : !(*high < value));
  }
};

// One of the values a condition lists.
struct Member {
  std::string text;                         // the operand, its escapes resolved
  std::vector<bool> wild;                   // for ~: which bytes are * or ? (none: a part)
  std::optional<Range<double>> numbers;     // when it compares as numbers
  std::optional<Range<std::string>> times;  // dates: capture times as sortableText shows them
};

struct Condition {
  std::string text;      // as written
  std::string category;  // a category path in UTF-8, as --json shows it; none for the comment
  ValueKind kind = ValueKind::Path;
  Comparison comparison = Comparison::Has;
  std::vector<Member> members;  // any of them
  bool negated = false;         // --not: the files that fail it
};

// Parses one condition. A usage error names the character where it breaks and what is wrong.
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

// Whether a condition is decided by each attribute on its own (not by a date or the comment).
bool byAttribute(const Condition& condition);

// Whether the attribute lies at the condition's category path or below it.
bool under(const Condition& condition, const AttributeView& attribute);

// Whether it lies there and its value meets one of the members (with none: it lies there).
// With a number as operand the value's number is compared (the value must show one);
// otherwise = is the value, ~ a part of it, and <, >, ... the order of the tree.
bool hits(const Condition& condition, const AttributeView& attribute);

// For a date condition: whether the attribute is a year of the capture time within the years of
// some member, as every file that meets the condition carries one (an upper bound: it may not be
// the file's first year, nor its date in the member).
bool yearMayMeet(const Condition& condition, const AttributeView& attribute);

// What a file shows a condition: whether it has the name, and a value that meets a member.
struct Facts {
  bool has = false;
  bool hit = false;
};

// The facts of a date condition for a file's capture time (sortableText), if it has one.
Facts dateFacts(const Condition& condition, const std::optional<std::string>& taken);

// The facts of a comment condition for a file's comment in UTF-8, lines joined by CR LF.
Facts commentFacts(const Condition& condition, const std::optional<std::string>& comment);

// Whether a file with these facts meets the condition.
bool holds(const Condition& condition, Facts facts);

}  // namespace host::catalogue
