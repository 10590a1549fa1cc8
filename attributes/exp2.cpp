#include "attributes/exp2.h"

#include <cstdint>
#include <cstring>
#include <limits>

#include "attributes/exp2_table.h"

// Every operation below is one IEEE double rounding, as the error analysis takes it: this file is
// built with -ffp-contract=off, so that no a*b+c becomes a fused multiply-add on one build only.

namespace exifac {
namespace {

// ln 2 = kLn2Head + kLn2Tail to 2^-82; the head has 21 bits.
constexpr double kLn2Head = 0x1.62e43p-1;
constexpr double kLn2Tail = -0x1.05c610ca86c39p-29;

// The absolute error allowed for the kernel's hi + lo, which lies in [0.99, 2). The analysis
// gives less than 2^-71: the double roundings of the terms from x^2 on and of the sums of the
// low parts (2^-73 each), and below 2^-76 together the neglected xl^2 terms, the truncation after
// x^6, the table and ln 2.
constexpr double kKernelError = 0x1p-69;

// Rounds |x| <= 2^-10 to a multiple of 2^-37, which then has at most 27 bits: adding 1.5 * 2^15,
// whose ulp is 2^-37, leaves no smaller bits.
double toGrid(double x) {
  constexpr double kShift = 0x1.8p15;
  return (x + kShift) - kShift;
}

// a + b exactly, for |a| >= |b|.
DoubleDouble fastTwoSum(double a, double b) {
  const double s = a + b;
  return {s, b - (s - a)};
}

// x = s ln 2 for |s| <= 2^-10 as xh + xl, xh on the grid of 2^-37 (|xh| < 2^-10.5). The head of
// ln 2 times the grid part of s is exact; what is left is below 2^-38.
DoubleDouble reducedLog(double s) {
  const double sh = toGrid(s);
  const double a = kLn2Head * sh;
  const double b = kLn2Head * (s - sh) + kLn2Tail * s;
  const double xh = toGrid(a);
  return {xh, (a - xh) + b};
}

// 2^s - 1 = e^x - 1 for |s| <= 2^-10 as x.hi + lo: e^(xh + xl) - 1 = P + (1 + P) xl with
// P = e^xh - 1 = xh + xh^2/2 + ... + xh^6/720, everything after xh in double.
DoubleDouble expm1Small(double s) {
  const DoubleDouble x = reducedLog(s);
  const double h = x.hi;
  const double higher =
      h * h * (0.5 + h * (1.0 / 6 + h * (1.0 / 24 + h * (1.0 / 120 + h * (1.0 / 720)))));
  return {h, higher + (x.lo + x.lo * (h + higher))};
}

// 2^(j/512 + s) = t (1 + p) as hi + lo in [0.99, 2), |lo| below 2^-51. t.hi (26 bits) times
// p.hi (27 bits) is exact.
DoubleDouble kernel(unsigned j, double s) {
  const DoubleDouble t = kPowersOfTwo[j];
  const DoubleDouble p = expm1Small(s);
  const DoubleDouble sum = fastTwoSum(t.hi, t.hi * p.hi);
  return {sum.hi, sum.lo + t.lo + (t.lo * p.hi + (t.hi + t.lo) * p.lo)};
}

// x * 2^k for x in [0.99, 2] and -1021 <= k <= 1024 where the product is normal and finite: k
// added to the exponent field.
double scaled(double x, int k) {
  std::uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  bits += static_cast<std::uint64_t>(static_cast<std::int64_t>(k)) << 52;
  std::memcpy(&x, &bits, sizeof x);
  return x;
}

// Where x = 2^(d - k), x * 2^k >= 2^-1022 for every k >= -1021: the result is normal, and
// rounding hi + lo to a double at hi's precision, then scaling, rounds once. Decided when both
// ends of the error interval round to the same double.
bool roundNormal(DoubleDouble v, int k, double& result) {
  const double up = v.hi + (v.lo + kKernelError);
  const double down = v.hi + (v.lo - kKernelError);
  if (up != down) return false;
  result = scaled(up, k);
  return true;
}

// -1 or 1 when the fraction f (near [-0.5, 0.5]) carries the nearest integer down or up.
int carry(double f) {
  return f > 0.5 ? 1 : f < -0.5 ? -1 : 0;
}

// For k <= -1022 the result lies below 2^-1021, where the doubles are the multiples of 2^-1074:
// scaled by 2^(k + 1074) (exactly, k >= -1075), the result is the nearest integer times 2^-1074.
bool roundSubnormal(DoubleDouble v, int k, double& result) {
  const DoubleDouble normalised = fastTwoSum(v.hi, v.lo);
  const double scale = powerOfTwo(k + 1074);
  const double hi = normalised.hi * scale;
  const double lo = normalised.lo * scale;
  const double error = kKernelError * scale;
  // hi < 2^53; from 2^52 on it is already an integer, below it adding 2^52 rounds it to one.
  const double whole = hi >= 0x1p52 ? hi : (hi + 0x1p52) - 0x1p52;
  const double fraction = hi - whole;
  const int up = carry(fraction + (lo + error));
  if (up != carry(fraction + (lo - error))) return false;
  result = (whole + up) * 0x1p-1074;
  return true;
}

// The table index j and the power k of d = k + j/512 + s, |s| <= 1/1024.
constexpr int kIndexBits = 9;
constexpr unsigned kIndexMask = (1u << kIndexBits) - 1;
// Makes the index n = 512 (k + j/512) non-negative for d > -1075, so that it splits unsigned.
constexpr int kOffset = 1100;

}  // namespace

double powerOfTwo(int a) {
  const std::uint64_t bits =
      a >= -1022 ? static_cast<std::uint64_t>(a + 1023) << 52 : std::uint64_t{1} << (a + 1074);
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

double nearestInteger(double x) {
  constexpr double kShift = 0x1.8p52;  // adding it leaves no fraction bits
  return (x + kShift) - kShift;
}

bool exp2Fast(double d, double& result) {
  const double n = nearestInteger(d * (1 << kIndexBits));
  const double s = d - n * (1.0 / (1 << kIndexBits));  // exact: d and n/512 lie close
  const auto index = static_cast<unsigned>(static_cast<int>(n) + (kOffset << kIndexBits));
  const int k = static_cast<int>(index >> kIndexBits) - kOffset;
  const DoubleDouble v = kernel(index & kIndexMask, s);
  return k >= -1021 ? roundNormal(v, k, result) : roundSubnormal(v, k, result);
}

double exp2Rounded(double d) {
  double result;
  if (d > -1075.0 && d < 1024.0) return exp2Fast(d, result) ? result : exp2Exact(d);
  if (d >= 1024.0) return std::numeric_limits<double>::infinity();
  return d != d ? d : 0.0;
}

}  // namespace exifac
