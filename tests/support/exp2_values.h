// Values of d for the tests of 2^d: the hardest to round, and a fixed set that every build must
// map to the same bits.
#pragma once

#include <cstdint>

namespace exifac::test {

// n/m as an APEX entry holds it, d = n / m in double.
struct Quotient {
  std::int64_t numerator;
  std::int64_t denominator;
  double value() const { return static_cast<double>(numerator) / static_cast<double>(denominator); }
};

// The quotients n/m whose 2^d lies nearest to a midpoint between two doubles, with the distance in
// ulp of the result, as exifac_exp2_search found them among the 2.5 billion quotients with
// m = 1, 2, 4, ..., 10, 100, ..., 1000000 and -1075 < d < 1024.
extern const Quotient kHardQuotients[40];

// A digest (FNV-1a over the bits) of `power` at 2.7 million values: the quotients n/m with
// m = 1, 10, 100 and 1000 from d = -1076 to 1025, 400,000 with m = 1000000 over the same range
// and in the subnormal results, and the hardest to round. The values come from a fixed sequence,
// the same on every build.
std::uint64_t exp2Digest(double (*power)(double));

// The digest of the correctly rounded 2^d, as MPFR gives it.
constexpr std::uint64_t kCorrectlyRoundedDigest = 12786040181946846642u;

}  // namespace exifac::test
