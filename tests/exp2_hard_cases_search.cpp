// Searches the quotients n/m that APEX entries hold for the d whose 2^d lies nearest to a midpoint
// between two doubles: the values hardest to round. Those the fast kernel leaves open are measured
// with MPFR; the nearest, one per distance, are printed as rows for the table kHardQuotients
// in tests/support/exp2_values.cpp.
//   exifac_exp2_search [COUNT]
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "attributes/exp2.h"
#include "tests/support/exp2_reference.h"

namespace exifac::test {
namespace {

struct Found {
  std::int64_t numerator;
  std::int64_t denominator;
  double distance;
};

// Every numerator that gives -1075 < d < 1024 for these denominators.
constexpr std::int64_t kDenominators[] = {1,   2,   4,    8,    10,    16,    32,     64,     100,
                                          128, 256, 1000, 1024, 10000, 65536, 100000, 1000000};

}  // namespace
}  // namespace exifac::test

int main(int argc, char** argv) {
  using namespace exifac;
  using namespace exifac::test;
  const std::size_t keep = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 40;
  Exp2Reference reference;
  std::vector<Found> found;
  std::uint64_t searched = 0;
  for (const std::int64_t m : kDenominators) {
    for (std::int64_t n = -1075 * m + 1; n < 1024 * m; ++n) {
      const double d = static_cast<double>(n) / static_cast<double>(m);
      double result;
      ++searched;
      if (!exp2Fast(d, result)) found.push_back({n, m, reference.distanceToMidpoint(d)});
    }
    std::fprintf(stderr, "m = %lld: %llu values, %zu left open so far\n", static_cast<long long>(m),
                 static_cast<unsigned long long>(searched), found.size());
  }
  // The same fraction in another binade gives the same 2^d scaled: one quotient per distance.
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    return a.distance != b.distance ? a.distance < b.distance
                                    : std::llabs(a.numerator) < std::llabs(b.numerator);
  });
  found.erase(std::unique(found.begin(), found.end(),
                          [](const Found& a, const Found& b) { return a.distance == b.distance; }),
              found.end());
  found.resize(std::min(found.size(), keep));
  for (const Found& f : found) {
    std::printf("    {%lld, %lld},  // %a ulp\n", static_cast<long long>(f.numerator),
                static_cast<long long>(f.denominator), f.distance);
  }
}
