#include "value_number.h"

#include <charconv>

namespace host::catalogue {

namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Reads "digits[.digits]" at `at`, moving past it.
std::optional<double> decimalAt(std::string_view text, std::size_t& at) {
  const std::size_t start = at;
  while (at < text.size() && isDigit(text[at])) ++at;
  if (at == start) return std::nullopt;
  if (at + 1 < text.size() && text[at] == '.' && isDigit(text[at + 1])) {
    ++at;
    while (at < text.size() && isDigit(text[at])) ++at;
  }
  double value = 0;
  std::from_chars(text.data() + start, text.data() + at, value);
  return value;
}

// The number at `at`: a decimal, or a fraction of two; moves past it.
std::optional<double> numberAt(std::string_view text, std::size_t& at) {
  const bool negative = at < text.size() && text[at] == '-';
  if (negative) ++at;
  std::optional<double> value = decimalAt(text, at);
  if (!value) return std::nullopt;
  if (at + 1 < text.size() && text[at] == '/' && isDigit(text[at + 1])) {
    ++at;
    const std::optional<double> divisor = decimalAt(text, at);
    if (*divisor == 0) return std::nullopt;
    *value /= *divisor;
  }
  return negative ? -*value : *value;
}

}  // namespace

std::optional<double> numberShown(std::string_view value) {
  std::size_t at = 0;
  while (at < value.size() && !isDigit(value[at])) ++at;
  if (at == value.size()) return std::nullopt;
  if (at > 0 && value[at - 1] == '-') --at;
  return numberAt(value, at);
}

std::optional<double> numberOperand(std::string_view text) {
  std::size_t at = 0;
  const std::optional<double> value = numberAt(text, at);
  if (at != text.size()) return std::nullopt;
  return value;
}

}  // namespace host::catalogue
