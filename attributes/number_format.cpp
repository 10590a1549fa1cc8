#include "attributes/number_format.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>

namespace exifac {
namespace {

// Significant digits kept by the first rounding step.
constexpr int kSignificant = 17;

// Significant digits asked of to_chars on the common path. They are correctly rounded, so they
// decide the first rounding step unless the digits from the 18th on read exactly "50000000": only
// then can the exact value lie on either side of the halfway point. ("49999999" is already
// certain: the exact value is then below the halfway point by at least half a unit of the last
// digit asked for.)
constexpr int kProbeDigits = 25;

// The exact decimal expansion of any double has at most 767 significant digits.
constexpr int kExactDigits = 767;

// Room for "d." + digits + "e-308".
constexpr std::size_t scientificChars(int digits) {
  return static_cast<std::size_t>(digits) + 8;
}

// The first kSignificant + 1 significant digits of a finite non-negative double and the decimal
// exponent of the first one, from which the first rounding step decides exactly.
struct Leading {
  char digits[kSignificant + 1];
  int exponent;
};

// Reads to_chars' scientific text "d.ddd…e±xx" in [text, end), written with `digits` significant
// digits.
Leading readScientific(const char* text, const char* end, int digits) {
  Leading leading{};
  leading.digits[0] = text[0];
  for (int i = 1; i <= kSignificant; ++i) leading.digits[i] = text[i + 1];
  const char* exponent = text + digits + 1;  // the 'e'
  const bool negative = exponent[1] == '-';
  int magnitude = 0;
  for (const char* c = exponent + 2; c != end; ++c) magnitude = magnitude * 10 + (*c - '0');
  leading.exponent = negative ? -magnitude : magnitude;
  return leading;
}

Leading exactLeading(double magnitude) {
  char text[scientificChars(kExactDigits)];
  const auto end = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific,
                                 kExactDigits - 1);
  return readScientific(text, end.ptr, kExactDigits);
}

Leading leadingDigits(double magnitude) {
  char text[scientificChars(kProbeDigits)];
  const auto end = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific,
                                 kProbeDigits - 1);
  const char* dropped = text + kSignificant + 1;  // the 18th significant digit
  bool halfway = dropped[0] == '5';
  for (int i = 1; halfway && i < kProbeDigits - kSignificant; ++i) halfway = dropped[i] == '0';
  return halfway ? exactLeading(magnitude) : readScientific(text, end.ptr, kProbeDigits);
}

// Adds one unit at the last of the `kept` leading digits. Returns the new count of kept digits:
// a carry out of the first digit leaves a lone "1" one place higher.
int roundUp(char* digits, int kept, int& exponent) {
  int i = kept - 1;
  while (i >= 0 && digits[i] == '9') digits[i--] = '0';
  if (i >= 0) {
    ++digits[i];
    return kept;
  }
  digits[0] = '1';
  ++exponent;
  return 1;
}

std::size_t copyText(char* out, const char* text) {
  std::size_t n = 0;
  for (; text[n] != '\0'; ++n) out[n] = text[n];
  return n;
}

// Both rounding steps on the leading digits, for any finite magnitude.
std::size_t formatDigits(char* p, double magnitude, Decimals places) {
  const int decimals = placesOf(places);
  char* const out = p;
  Leading leading = leadingDigits(magnitude);
  char* digits = leading.digits;
  int exponent = leading.exponent;
  int kept = kSignificant;
  if (digits[kSignificant] >= '5') kept = roundUp(digits, kept, exponent);

  // Digits of `digits` at or above the place of the last decimal.
  const int wanted = exponent + 1 + decimals;
  if (wanted < 0) {
    kept = 0;
  } else if (wanted < kept) {
    const bool up = digits[wanted] >= '5';
    kept = wanted;
    if (up) kept = roundUp(digits, kept, exponent);
  }

  // digits[i] stands for the place 10^(exponent - i); places past the kept digits print zeros.
  const auto digitAt = [&](int i) { return i >= 0 && i < kept ? digits[i] : '0'; };
  if (exponent < 0) {
    *p++ = '0';
  } else {
    for (int i = 0; i <= exponent; ++i) *p++ = digitAt(i);
  }
  *p++ = '.';
  for (int j = 1; j <= decimals; ++j) *p++ = digitAt(exponent + j);
  return static_cast<std::size_t>(p - out);
}

constexpr std::uint64_t kPowersOfTen[] = {1,
                                          10,
                                          100,
                                          1000,
                                          10000,
                                          100000,
                                          1000000,
                                          10000000,
                                          100000000,
                                          1000000000,
                                          10000000000,
                                          100000000000,
                                          1000000000000,
                                          10000000000000,
                                          100000000000000,
                                          1000000000000000,
                                          10000000000000000,
                                          100000000000000000,
                                          1000000000000000000};

// The usual magnitudes that roundScaled takes: their first digit stands at 10^kLowestFirst or
// above. It reads kPowersOfTen up to 16 - kLowestFirst - decimals, within the table for the
// fewest decimals there are.
constexpr int kLowestFirst = -3;
static_assert(16 - kLowestFirst - placesOf(Decimals::One) <
                      static_cast<int>(std::size(kPowersOfTen)) &&
                  placesOf(Decimals::One) < placesOf(Decimals::Two),
              "roundScaled reads within kPowersOfTen for every Decimals");

int decimalDigitCount(std::uint64_t n) {
  int count = 1;
  while (count < 19 && n >= kPowersOfTen[count]) ++count;
  return count;
}

// The usual magnitudes, from 10^kLowestFirst up to 10^(16 - decimals), in 64-bit integers: the
// magnitude times 10^decimals, rounded by both steps. The first step rounds at 10^(E - 16), E the
// place of the first digit, which lies below the last decimal; so the two steps merge into one
// floor: floor(v * 10^d + 1/2 + 10^(E + d - 16) / 2). With v = m / 2^k exactly, that adds one to
// floor(m * 10^d / 2^k) when the fraction f left over is at least 1/2 - 10^(E + d - 16) / 2, that
// is when 2^(k-1) - f * 2^k <= 2^(k-1) / 10^(16 - E - d). False for any other magnitude.
bool roundScaled(double magnitude, Decimals places, std::uint64_t& scaled) {
  const int decimals = placesOf(places);
  std::uint64_t bits;
  std::memcpy(&bits, &magnitude, sizeof bits);
  const int biased = static_cast<int>(bits >> 52);
  if (biased == 0) {
    scaled = 0;
    return bits == 0;  // a zero; subnormals take the general path
  }
  const std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  const int k = 1075 - biased;  // magnitude = m / 2^k
  const std::uint64_t unit = kPowersOfTen[decimals];
  if (k <= 0) {
    // A whole number: below 10^17 it has no digit for the first step to drop.
    if (-k > 4 || (m << -k) >= kPowersOfTen[17]) return false;
    scaled = (m << -k) * unit;
    return true;
  }
  if (k > 62) return false;
  const std::uint64_t integer = m >> k;
  int first = 0;  // E
  if (integer != 0) {
    first = decimalDigitCount(integer) - 1;
    if (first > 15 - decimals) return false;
  } else {
    const std::uint64_t one = std::uint64_t{1} << k;
    first = m * 10 >= one ? -1 : m * 100 >= one ? -2 : m * 1000 >= one ? kLowestFirst : 0;
    if (first == 0) return false;
  }
  const std::uint64_t product = m * unit;
  const std::uint64_t fraction = product & ((std::uint64_t{1} << k) - 1);
  const std::uint64_t half = std::uint64_t{1} << (k - 1);
  const bool up = fraction >= half || half - fraction <= half / kPowersOfTen[16 - first - decimals];
  scaled = (product >> k) + (up ? 1 : 0);
  return true;
}

std::size_t writeUnsigned(char* out, std::uint64_t value) {
  char reversed[20];
  std::size_t n = 0;
  do {
    reversed[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (std::size_t i = 0; i < n; ++i) out[i] = reversed[n - 1 - i];
  return n;
}

// `scaled` / 10^decimals with its decimals.
std::size_t writeScaled(char* out, std::uint64_t scaled, Decimals places) {
  const int decimals = placesOf(places);
  const std::uint64_t unit = kPowersOfTen[decimals];
  std::size_t n = writeUnsigned(out, scaled / unit);
  out[n++] = '.';
  std::uint64_t rest = scaled % unit;
  for (int place = decimals - 1; place >= 0; --place) {
    const std::uint64_t digit = rest / kPowersOfTen[place];
    out[n++] = static_cast<char>('0' + digit);
    rest -= digit * kPowersOfTen[place];
  }
  return n;
}

}  // namespace

std::size_t formatFixed(char* out, double value, Decimals decimals) {
  if (std::isnan(value)) return copyText(out, "nan");
  char* p = out;
  if (std::signbit(value)) *p++ = '-';
  const double magnitude = std::fabs(value);
  if (std::isinf(magnitude)) return static_cast<std::size_t>(p - out) + copyText(p, "inf");
  std::uint64_t scaled = 0;
  const std::size_t sign = static_cast<std::size_t>(p - out);
  if (roundScaled(magnitude, decimals, scaled)) return sign + writeScaled(p, scaled, decimals);
  return sign + formatDigits(p, magnitude, decimals);
}

std::size_t formatWhole(char* out, double value) {
  if (std::isinf(value)) return copyText(out, "inf");
  if (value < 4294967296.0) return formatUnsigned(out, static_cast<std::uint32_t>(value));
  // Beyond 2^32 to_chars gives the exact digits of the (exactly) truncated value.
  const auto end =
      std::to_chars(out, out + kNumberChars, std::trunc(value), std::chars_format::fixed, 0);
  return static_cast<std::size_t>(end.ptr - out);
}

std::size_t formatUnsigned(char* out, std::uint32_t value) {
  return writeUnsigned(out, value);
}

}  // namespace exifac
