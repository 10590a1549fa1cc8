// Number texts of the attributes, written without the platform's printf so that every build
// prints the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace exifac {

// The longest text any of these writes: a sign, 309 integer digits, a point and two decimals.
// Each writes to `out`, which must hold kNumberChars bytes, and allocates nothing.
constexpr std::size_t kNumberChars = 320;

// The places after the point of a fixed-point text: the texts use "%1.1f" and "%1.2f" only, and
// the formatting's tables reach no further (a check in number_format.cpp holds them to it).
enum class Decimals { One = 1, Two = 2 };

constexpr int placesOf(Decimals decimals) {
  return static_cast<int>(decimals);
}

// "%1.1f" (Decimals::One) or "%1.2f" (Decimals::Two): the exact decimal value of `value`, rounded
// to 17 significant digits, then to `decimals` places; in both steps a first dropped digit of 5 or
// more rounds the magnitude up. "inf", "-inf" and "nan" for the values that have no digits.
// A minus sign exactly when the sign bit is set, so "-0.0" and "-0.00" too.
// Returns the number of characters written to `out`, with no terminating zero.
std::size_t formatFixed(char* out, double value, Decimals decimals);

// The integer part of a non-negative `value` (not NaN) with all its exact digits; "inf" for
// infinity.
std::size_t formatWhole(char* out, double value);

// "%u".
std::size_t formatUnsigned(char* out, std::uint32_t value);

}  // namespace exifac
