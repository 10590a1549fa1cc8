#include "attributes/number_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace exifac {
namespace {

std::string fixed(double value, Decimals decimals) {
  char out[kNumberChars];
  return std::string(out, formatFixed(out, value, decimals));
}

std::string whole(double value) {
  char out[kNumberChars];
  return std::string(out, formatWhole(out, value));
}

std::string unsignedText(std::uint32_t value) {
  char out[kNumberChars];
  return std::string(out, formatUnsigned(out, value));
}

// The reference: the exact decimal expansion of a double by big-integer arithmetic, then both
// rounding steps on its digit string. Slow and independent of to_chars.

// A natural number in base 10^9, least significant limb first.
using Big = std::vector<std::uint32_t>;
constexpr std::uint64_t kLimb = 1000000000;

void multiply(Big& n, std::uint64_t factor) {
  std::uint64_t carry = 0;
  for (auto& limb : n) {
    const std::uint64_t product = limb * factor + carry;
    limb = static_cast<std::uint32_t>(product % kLimb);
    carry = product / kLimb;
  }
  for (; carry != 0; carry /= kLimb) n.push_back(static_cast<std::uint32_t>(carry % kLimb));
}

void multiplyByPower(Big& n, std::uint64_t base, int exponent, int chunk) {
  std::uint64_t step = 1;
  for (int i = 0; i < chunk; ++i) step *= base;
  for (; exponent >= chunk; exponent -= chunk) multiply(n, step);
  for (; exponent > 0; --exponent) multiply(n, base);
}

std::string decimalDigits(const Big& n) {
  std::string text = std::to_string(n.back());
  for (auto limb = n.rbegin() + 1; limb != n.rend(); ++limb) {
    const std::string part = std::to_string(*limb);
    text += std::string(9 - part.size(), '0') + part;
  }
  return text;
}

// |value| = integer digits . fraction digits, exactly.
struct Expansion {
  std::string integer;
  std::string fraction;
};

Expansion expand(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const int biased = static_cast<int>((bits >> 52) & 0x7ff);
  std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
  if (biased != 0) mantissa |= std::uint64_t{1} << 52;
  const int power = (biased == 0 ? 1 : biased) - 1075;  // |value| = mantissa * 2^power
  Big n{static_cast<std::uint32_t>(mantissa % kLimb), static_cast<std::uint32_t>(mantissa / kLimb)};
  if (power >= 0) {
    multiplyByPower(n, 2, power, 29);
    return {decimalDigits(n), ""};
  }
  // mantissa * 2^power = mantissa * 5^-power / 10^-power
  multiplyByPower(n, 5, -power, 13);
  std::string digits = decimalDigits(n);
  const std::size_t places = static_cast<std::size_t>(-power);
  if (digits.size() <= places) digits.insert(0, places - digits.size() + 1, '0');
  return {digits.substr(0, digits.size() - places), digits.substr(digits.size() - places)};
}

// Keeps digits[0, keep), adding one at the last of them when digits[keep] is 5 or more, and
// zeroes the rest. digits[0] is a spare '0' that absorbs a carry.
void roundHalfUp(std::string& digits, std::size_t keep) {
  if (keep >= digits.size()) return;
  const bool up = digits[keep] >= '5';
  for (std::size_t i = keep; i < digits.size(); ++i) digits[i] = '0';
  for (std::size_t i = keep; up && i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      break;
    }
    digits[i] = '0';
  }
}

std::string referenceFixed(double value, int decimals) {
  if (std::isnan(value)) return "nan";
  const std::string sign = std::signbit(value) ? "-" : "";
  if (std::isinf(value)) return sign + "inf";
  const Expansion exact = expand(value);
  std::string digits = "0" + exact.integer + exact.fraction;
  const std::size_t point = 1 + exact.integer.size();
  const std::size_t last = point + static_cast<std::size_t>(decimals);
  if (digits.size() < last) digits.resize(last, '0');
  const std::size_t first = digits.find_first_not_of('0');
  if (first != std::string::npos) roundHalfUp(digits, first + 17);
  roundHalfUp(digits, last);
  std::string integer = digits.substr(0, point);
  integer.erase(0, std::min(integer.find_first_not_of('0'), integer.size() - 1));
  return sign + integer + "." + digits.substr(point, static_cast<std::size_t>(decimals));
}

double bitsToDouble(std::uint64_t bits) {
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

struct FixedCase {
  double value;
  int decimals;
  const char* text;
};

// Each case holds for formatFixed and for the reference alike.
const FixedCase kFixedCases[] = {
    // Not numbers; the sign of a NaN is not printed.
    {std::numeric_limits<double>::quiet_NaN(), 1, "nan"},
    {-std::numeric_limits<double>::quiet_NaN(), 2, "nan"},
    {std::numeric_limits<double>::infinity(), 1, "inf"},
    {-std::numeric_limits<double>::infinity(), 2, "-inf"},
    // Zeros and values that round to zero keep their sign.
    {0.0, 1, "0.0"},
    {0.0, 2, "0.00"},
    {-0.0, 1, "-0.0"},
    {-0.0, 2, "-0.00"},
    {-0.001, 2, "-0.00"},
    {-0.04, 1, "-0.0"},
    {1e-300, 1, "0.0"},
    {5e-324, 2, "0.00"},
    {-5e-324, 1, "-0.0"},
    // Ordinary values.
    {2.8, 1, "2.8"},
    {50.0, 1, "50.0"},
    {6.97, 2, "6.97"},
    {125.37, 1, "125.4"},
    {0.7, 1, "0.7"},
    {-3.14159, 2, "-3.14"},
    // Halves that are exact ties of the second step round away from zero.
    {1.25, 1, "1.3"},
    {2.5, 1, "2.5"},
    {0.25, 1, "0.3"},
    {0.125, 2, "0.13"},
    {0.375, 2, "0.38"},
    {6.625, 2, "6.63"},
    {-6.625, 2, "-6.63"},
    {0.05, 1, "0.1"},
    {0.005, 2, "0.01"},
    {0.5, 1, "0.5"},
    // The double nearest 2.675 is below it, and 17 digits keep it below.
    {2.675, 2, "2.67"},
    // 1.07499999999999995559…: the 17-digit step carries the 5 of the 18th digit up.
    {1.075, 2, "1.08"},
    {0.045, 2, "0.04"},
    // Carries through every digit.
    {9.96, 1, "10.0"},
    {99.995, 2, "100.00"},
    {0.95, 1, "0.9"},
    {-0.96, 1, "-1.0"},
    {0.06, 1, "0.1"},
    {0.006, 2, "0.01"},
    {99999999999999999.0, 1, "100000000000000000.0"},
    // Around 2^31, 2^32 and 2^53.
    {2147483647.0, 1, "2147483647.0"},
    {2147483648.0, 1, "2147483648.0"},
    {2147483648.5, 2, "2147483648.50"},
    {4294967295.0, 1, "4294967295.0"},
    {4294967296.75, 1, "4294967296.8"},
    {9007199254740991.0, 1, "9007199254740991.0"},
    {9007199254740992.0, 2, "9007199254740992.00"},
    {9007199254740994.0, 1, "9007199254740994.0"},
    // Exact ties at the 18th significant digit: the first step rounds them up.
    {1250000000000000.25, 1, "1250000000000000.3"},
    {1250000000000000.75, 2, "1250000000000000.80"},
    {-1125899906842624.25, 1, "-1125899906842624.3"},
    // Digits past the 17th print as zeros.
    {std::ldexp(1.0, 100), 1, "1267650600228229400000000000000.0"},
    {123456789012345678901234.0, 2, "123456789012345690000000.00"},
    // Within a hair of the halfway point at the 18th digit, which the first 25 digits cannot tell
    // apart from it: below it (…84649999999999999998951424) and above it
    // (…16335000000000000001048576).
    {0x1.1054ae84589d1p+123, 1, "11312178356700846000000000000000000000.0"},
    {0x1.0dc5324562153p+123, 1, "11205819780151634000000000000000000000.0"},
};

TEST(FormatFixed, Cases) {
  for (const auto& c : kFixedCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(fixed(c.value, c.decimals == 1 ? Decimals::One : Decimals::Two), c.text);
    EXPECT_EQ(referenceFixed(c.value, c.decimals), c.text);
  }
}

TEST(FormatFixed, LargestDoubleHasAll309IntegerDigits) {
  const std::string digits = "17976931348623157" + std::string(292, '0');
  EXPECT_EQ(fixed(DBL_MAX, Decimals::One), digits + ".0");
  const std::string longest = fixed(-DBL_MAX, Decimals::Two);
  EXPECT_EQ(longest, "-" + digits + ".00");
  EXPECT_LE(longest.size(), kNumberChars);
}

// Values of the kinds that meet each rounding rule, compared with the reference.
TEST(FormatFixed, MatchesReferenceOnRandomValues) {
  std::mt19937_64 rng(20261214);
  const auto uniform = [&](double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(rng);
  };
  const auto below = [&](std::uint64_t bound) { return rng() % bound; };
  const auto randomSign = [&](double value) { return rng() % 2 != 0 ? -value : value; };
  const auto anyBits = [&] { return bitsToDouble(rng()); };
  const auto logUniform = [&] { return randomSign(std::pow(10.0, uniform(-4.0, 20.0))); };
  // Decimal texts such as 2.675, whose doubles sit just off the halfway points.
  const auto decimalText = [&] {
    return randomSign(static_cast<double>(below(10000000)) / std::pow(10.0, below(4) + 1));
  };
  // Exact binary fractions such as 6.625: exact ties of the second step.
  const auto binaryFraction = [&] {
    return randomSign(
        std::ldexp(static_cast<double>(below(1 << 24)), -static_cast<int>(below(4) + 1)));
  };
  // M / 2^s with M * 5^s an odd number of 18 digits: exact ties at the 18th significant digit.
  const auto eighteenDigitTie = [&] {
    const int s = static_cast<int>(below(25)) + 1;
    std::uint64_t five = 1;
    for (int i = 0; i < s; ++i) five *= 5;
    const std::uint64_t low = (100000000000000000 + five - 1) / five;
    const std::uint64_t high =
        std::min((1000000000000000000 - 1) / five, (std::uint64_t{1} << 53) - 1);
    std::uint64_t m;
    do m = low + below(high - low + 1);
    while (m % 2 == 0);
    return randomSign(std::ldexp(static_cast<double>(m), -s));
  };

  // A value some ulps away from `value`, on either side.
  const auto nudged = [&](double value, std::uint64_t ulps) {
    const double toward = rng() % 2 != 0 ? HUGE_VAL : -HUGE_VAL;
    for (std::uint64_t i = below(ulps + 1); i > 0; --i) value = std::nextafter(value, toward);
    return value;
  };
  // Quotients of 32-bit numbers, as the handlers divide rationals.
  const auto quotient = [&] {
    return randomSign(static_cast<double>(static_cast<std::uint32_t>(rng())) /
                      static_cast<double>(static_cast<std::uint32_t>(rng() >> 40) + 1));
  };
  // Around the halfway points of the last decimal, where both rounding steps decide.
  const auto nearHalfway = [&] {
    const double tie =
        static_cast<double>(below(1000000000) * 10 + 5) / std::pow(10.0, below(3) + 2);
    return randomSign(nudged(tie, 4));
  };
  // Around the magnitudes where the integer arithmetic gives way to the digit strings.
  const auto nearBorder = [&] {
    const double borders[] = {1e-3, 0x1p-9, 0x1p-10, 1e13, 1e14, 1e15, 0x1p53, 1e16, 1e17};
    return randomSign(nudged(borders[below(std::size(borders))], 1000));
  };

  const std::function<double()> kinds[] = {anyBits,        logUniform,       decimalText,
                                           binaryFraction, eighteenDigitTie, quotient,
                                           nearHalfway,    nearBorder};
  int failures = 0;
  for (const auto& next : kinds) {
    for (int i = 0; i < 10000 && failures < 10; ++i) {
      const double value = next();
      for (Decimals decimals : {Decimals::One, Decimals::Two}) {
        const std::string expected = referenceFixed(value, placesOf(decimals));
        const std::string actual = fixed(value, decimals);
        if (actual != expected) {
          ++failures;
          ADD_FAILURE() << std::hexfloat << value << " with " << placesOf(decimals)
                        << " decimals: " << actual << " instead of " << expected;
        }
      }
    }
  }
}

TEST(FormatWhole, Cases) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0.0, "0"},
      {0.999, "0"},
      {1.414, "1"},
      {125.37, "125"},
      {4294967295.9, "4294967295"},
      {4294967296.0, "4294967296"},
      {4294967296.5, "4294967296"},
      {std::ldexp(1.0, 40), "1099511627776"},
      {9007199254740994.0, "9007199254740994"},
      {std::ldexp(1.0, 100), "1267650600228229401496703205376"},
      {std::numeric_limits<double>::infinity(), "inf"},
  };
  for (const auto& c : cases) EXPECT_EQ(whole(c.value), c.text);
}

TEST(FormatWhole, MatchesExactIntegerPart) {
  EXPECT_EQ(whole(DBL_MAX), expand(DBL_MAX).integer);
  std::mt19937_64 rng(1214);
  for (int i = 0; i < 2000; ++i) {
    const double value = std::ldexp(1.0 + static_cast<double>(rng() >> 12) * 0x1p-52,
                                    static_cast<int>(rng() % 1084) - 60);
    ASSERT_EQ(whole(value), expand(value).integer) << std::hexfloat << value;
  }
}

TEST(FormatUnsigned, Cases) {
  const struct {
    std::uint32_t value;
    const char* text;
  } cases[] = {{0, "0"},
               {9, "9"},
               {10, "10"},
               {65535, "65535"},
               {1000000000, "1000000000"},
               {4294967295, "4294967295"}};
  for (const auto& c : cases) EXPECT_EQ(unsignedText(c.value), c.text);
}

}  // namespace
}  // namespace exifac
