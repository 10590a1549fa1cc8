#include "value_number.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace host::catalogue {

namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// What a decimal that from_chars finds out of range stands for: infinity when its whole part is
// not 0, else 0, a value too small for a double.
double beyondRange(const char* first, const char* last) {
  const char* point = std::find(first, last, '.');
  const bool whole = std::find_if(first, point, [](char c) { return c != '0'; }) != point;
  return whole ? std::numeric_limits<double>::infinity() : 0.0;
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
  const char* first = text.data() + start;
  const char* last = text.data() + at;
  double value = 0;
  if (std::from_chars(first, last, value).ec == std::errc::result_out_of_range) {
    value = beyondRange(first, last);
  }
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
    if (std::isnan(*value)) return std::nullopt;  // infinity over infinity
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
