// 2^d for the values whose rounding the double-double kernel leaves open: e^(r ln 2) by its
// series in fixed point, 256 fraction bits, error below 2^-248 relative. The nearest that 2^d
// comes to a midpoint between two doubles, among the values that tests/exp2_test.cpp searches and
// constructs, is 2^-58 ulp (2^-110 relative, for d near 0), so the bits decide the rounding.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "attributes/exp2.h"

namespace exifac {
namespace {

// Limbs of 32 bits, least significant first: limb 8 holds the integer part, limbs 0 to 7 the
// 256 fraction bits. The values stay below 4.
constexpr std::size_t kLimbs = 9;
constexpr int kFractionBits = 256;
using Fixed = std::array<std::uint32_t, kLimbs>;

// ln 2, truncated.
constexpr Fixed kLn2 = {0x8BAAFA2B, 0x8A0D175B, 0x7298B62D, 0x40F34326, 0x03F2F6AF,
                        0xC9E3B398, 0xD1CF79AB, 0xB17217F7, 0};

// The bit of weight 2^w, -256 <= w <= 31.
bool bit(const Fixed& a, int w) {
  const auto position = static_cast<std::size_t>(w + kFractionBits);
  return ((a[position / 32] >> (position % 32)) & 1u) != 0;
}

void setBit(Fixed& a, int w) {
  const auto position = static_cast<std::size_t>(w + kFractionBits);
  a[position / 32] |= 1u << (position % 32);
}

// |x| for |x| <= 1/2, its bits below 2^-256 dropped.
Fixed fromDouble(double x) {
  std::uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  const int biased = static_cast<int>((bits >> 52) & 0x7ff);
  std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
  if (biased != 0) mantissa |= std::uint64_t{1} << 52;
  const int exponent = (biased == 0 ? 1 : biased) - 1075;  // |x| = mantissa * 2^exponent
  Fixed a{};
  for (int b = 0; b < 53; ++b) {
    const int w = exponent + b;
    if (((mantissa >> b) & 1u) != 0 && w >= -kFractionBits) setBit(a, w);
  }
  return a;
}

// a * b with the product's bits below 2^-256 dropped.
Fixed multiply(const Fixed& a, const Fixed& b) {
  std::array<std::uint32_t, 2 * kLimbs> wide{};
  for (std::size_t i = 0; i < kLimbs; ++i) {
    std::uint64_t carry = 0;
    for (std::size_t j = 0; j < kLimbs; ++j) {
      const std::uint64_t t = std::uint64_t{a[i]} * b[j] + wide[i + j] + carry;
      wide[i + j] = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
    wide[i + kLimbs] = static_cast<std::uint32_t>(carry);
  }
  Fixed product;
  std::memcpy(product.data(), wide.data() + kLimbs - 1, sizeof product);
  return product;
}

void divide(Fixed& a, std::uint32_t divisor) {
  std::uint64_t remainder = 0;
  for (std::size_t i = kLimbs; i-- > 0;) {
    const std::uint64_t current = remainder << 32 | a[i];
    a[i] = static_cast<std::uint32_t>(current / divisor);
    remainder = current % divisor;
  }
}

void add(Fixed& a, const Fixed& b) {
  std::uint64_t carry = 0;
  for (std::size_t i = 0; i < kLimbs; ++i) {
    const std::uint64_t t = std::uint64_t{a[i]} + b[i] + carry;
    a[i] = static_cast<std::uint32_t>(t);
    carry = t >> 32;
  }
}

// a - b for a >= b.
void subtract(Fixed& a, const Fixed& b) {
  std::uint64_t borrow = 0;
  for (std::size_t i = 0; i < kLimbs; ++i) {
    const std::uint64_t t = std::uint64_t{a[i]} - b[i] - borrow;
    a[i] = static_cast<std::uint32_t>(t);
    borrow = t >> 63;
  }
}

bool isZero(const Fixed& a) {
  for (const std::uint32_t limb : a) {
    if (limb != 0) return false;
  }
  return true;
}

// e^x or e^-x for 0 <= x <= 0.35: the even and the odd terms of the series summed apart, so
// that the alternating one needs no signed numbers.
Fixed exponential(const Fixed& x, bool negative) {
  Fixed even{};
  Fixed odd{};
  Fixed term{};
  term[kLimbs - 1] = 1;
  even = term;
  for (std::uint32_t n = 1; !isZero(term); ++n) {
    term = multiply(term, x);
    divide(term, n);
    add(n % 2 == 0 ? even : odd, term);
  }
  if (negative) {
    subtract(even, odd);
  } else {
    add(even, odd);
  }
  return even;
}

// The double nearest a * 2^k for 0.7 < a < 2, rounded at the precision of the result, subnormal
// ones included; ties to even.
double roundToDouble(const Fixed& a, int k) {
  const int top = a[kLimbs - 1] != 0 ? 0 : -1;
  const int exponent = k + top;  // a * 2^k lies in [2^exponent, 2^(exponent+1))
  const int precision = exponent >= -1022 ? 53 : exponent + 1075;
  std::uint64_t mantissa = 0;
  int w = top;
  for (int i = 0; i < precision; ++i, --w) mantissa = mantissa << 1 | (bit(a, w) ? 1u : 0u);
  const bool half = bit(a, w--);
  bool below = false;
  for (; w >= -kFractionBits; --w) below = below || bit(a, w);
  if (half && (below || (mantissa & 1u) != 0)) ++mantissa;
  return static_cast<double>(mantissa) * powerOfTwo(exponent - precision + 1);
}

}  // namespace

double exp2Exact(double d) {
  const double k = nearestInteger(d);
  const double r = d - k;  // exact, |r| <= 1/2
  const Fixed x = multiply(fromDouble(r), kLn2);
  return roundToDouble(exponential(x, r < 0), static_cast<int>(k));
}

}  // namespace exifac
