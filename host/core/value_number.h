// The number an attribute's value shows, so that conditions can compare values as numbers.
#pragma once

#include <optional>
#include <string_view>

namespace host::catalogue {

// The first number in a value: 2008年 → 2008, F2.8 → 2.8, 1/125秒 → 0.008, 05月 → 5, and for
// an APEX value such as "7.38 (換算値 1/165秒)" its first, 7.38. A minus sign right before the
// digits belongs to the number; digits beyond a double's range make ±infinity. Nothing when the
// value shows no digit or its fraction has no value (by zero, or infinity by infinity). Works on
// code page 932 bytes as on UTF-8: neither has an ASCII digit inside a character.
std::optional<double> numberShown(std::string_view value);

// An operand that is a number as a whole, as "2008", "-1", "2.8" or "1/125".
std::optional<double> numberOperand(std::string_view text);

}  // namespace host::catalogue
