#include "condition.h"

#include <algorithm>

#include "category_tree.h"
#include "text_encoding.h"
#include "value_number.h"

namespace host::catalogue {

namespace {

struct Operator {
  std::string_view text;
  Comparison comparison;
};

// Two-character operators first, so that "<=" is not read as "<" and a value "=...".
constexpr Operator kOperators[] = {
    {"<=", Comparison::LessOrEqual}, {">=", Comparison::GreaterOrEqual},
    {"=", Comparison::Equal},        {"<", Comparison::Less},
    {">", Comparison::Greater},      {"~", Comparison::Contains},
};

char asciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool containsIgnoringAsciiCase(std::string_view text, std::string_view part) {
  return std::search(text.begin(), text.end(), part.begin(), part.end(),
                     [](char a, char b) { return asciiLower(a) == asciiLower(b); }) != text.end();
}

// -1, 0 or 1 as `value` comes before, with or after the operand.
int order(const Condition& condition, const AttributeView& attribute) {
  if (condition.number) {
    return *attribute.number < *condition.number ? -1 : *attribute.number > *condition.number;
  }
  const NaturalLess less;
  const std::string value(attribute.value);
  return less(value, condition.operand) ? -1 : less(condition.operand, value);
}

bool compares(const Condition& condition, const AttributeView& attribute) {
  if (condition.comparison == Comparison::Has) return true;
  if (condition.comparison == Comparison::Contains) {
    return containsIgnoringAsciiCase(attribute.value, condition.operand);
  }
  if (condition.number && !attribute.number) return false;
  if (condition.comparison == Comparison::Equal && !condition.number) {
    return attribute.value == condition.operand;
  }
  const int o = order(condition, attribute);
  switch (condition.comparison) {
    case Comparison::Equal:
      return o == 0;
    case Comparison::Less:
      return o < 0;
    case Comparison::LessOrEqual:
      return o <= 0;
    case Comparison::Greater:
      return o > 0;
    default:
      return o >= 0;
  }
}

}  // namespace

Expected<Condition> parseCondition(std::string_view text) {
  Condition condition;
  const std::size_t at = text.find_first_of("=<>~");
  condition.category = std::string(text.substr(0, at));
  if (condition.category.empty()) {
    return Error{ErrorKind::Usage,
                 "the condition '" + std::string(text) + "' names no category path"};
  }
  if (at == std::string_view::npos) return condition;
  for (const Operator& op : kOperators) {
    if (text.substr(at, op.text.size()) == op.text) {
      condition.comparison = op.comparison;
      condition.operand = std::string(text.substr(at + op.text.size()));
      break;
    }
  }
  if (condition.comparison != Comparison::Contains)
    condition.number = numberOperand(condition.operand);
  return condition;
}

std::vector<std::string> categoryLevels(std::string_view catPath) {
  std::vector<std::string> levels;
  std::string prefix;
  for (const std::string& level : splitCategoryPath(catPath)) {
    prefix += (levels.empty() ? "" : "\\") + level;
    levels.push_back(cp932ToUtf8(prefix));
  }
  return levels;
}

bool meets(const Condition& condition, const AttributeView& attribute) {
  const bool under = std::find(attribute.levels.begin(), attribute.levels.end(),
                               condition.category) != attribute.levels.end();
  return under && compares(condition, attribute);
}

}  // namespace host::catalogue
