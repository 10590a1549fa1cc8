// 2^d against MPFR's correctly rounded value, on millions of values: the quotients n/m of APEX
// entries, random doubles, results near overflow and subnormal ones, integers, and the values
// hardest to round.
#include "attributes/exp2.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>

#include "tests/support/exp2_reference.h"
#include "tests/support/exp2_values.h"

namespace exifac {
namespace {

std::uint64_t& valuesChecked() {
  static std::uint64_t count = 0;
  return count;
}

// Prints the count of values checked against MPFR when the tests end.
class CountReport : public ::testing::Environment {
 public:
  void TearDown() override {
    std::printf("2^d: %llu values checked against MPFR\n",
                static_cast<unsigned long long>(valuesChecked()));
  }
};
const auto* const kReport = ::testing::AddGlobalTestEnvironment(new CountReport);

bool sameDouble(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return std::memcmp(&a, &b, sizeof a) == 0;
}

std::string hex(double x) {
  char text[40];
  std::snprintf(text, sizeof text, "%a", x);
  return text;
}

// Checks one evaluation against MPFR over many values, counting the wrong ones and keeping the
// first for the message.
class Tally {
 public:
  explicit Tally(std::function<double(double)> evaluate) : evaluate_(std::move(evaluate)) {}

  void check(double d) {
    ++valuesChecked();
    const double want = reference_.rounded(d);
    const double got = evaluate_(d);
    if (sameDouble(got, want)) return;
    if (wrong_++ == 0) first_ = "2^" + hex(d) + " gave " + hex(got) + ", not " + hex(want);
  }

  void expectNoneWrong() const { EXPECT_EQ(wrong_, 0u) << "first: " << first_; }

  test::Exp2Reference& reference() { return reference_; }

 private:
  std::function<double(double)> evaluate_;
  test::Exp2Reference reference_;
  std::uint64_t wrong_ = 0;
  std::string first_;
};

// The values handed to the exact evaluation alone: the range where it is defined.
double exactWhereDefined(double d) {
  return d > -1075.0 && d < 1024.0 ? exp2Exact(d) : exp2Rounded(d);
}

// d and the k doubles on each side of it.
void checkAround(Tally& tally, double d, int k) {
  double below = d;
  double above = d;
  tally.check(d);
  for (int i = 0; i < k; ++i) {
    below = std::nextafter(below, -HUGE_VAL);
    above = std::nextafter(above, HUGE_VAL);
    tally.check(below);
    tally.check(above);
  }
}

TEST(Exp2, SpecialValuesIntegersAndPowersOfTwo) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_TRUE(std::isnan(exp2Rounded(std::nan(""))));
  EXPECT_TRUE(std::isnan(exp2Rounded(-std::nan(""))));
  EXPECT_EQ(exp2Rounded(inf), inf);
  EXPECT_EQ(exp2Rounded(1024.0), inf);
  EXPECT_EQ(exp2Rounded(-inf), 0.0);
  EXPECT_EQ(exp2Rounded(0.0), 1.0);
  EXPECT_EQ(exp2Rounded(-0.0), 1.0);
  EXPECT_EQ(exp2Rounded(-1074.0), 0x1p-1074);
  EXPECT_EQ(exp2Rounded(-1075.0), 0.0);  // halfway: to the even 0
  EXPECT_EQ(exp2Rounded(std::nextafter(-1075.0, 0.0)), 0x1p-1074);
  EXPECT_LT(exp2Rounded(std::nextafter(1024.0, 0.0)), inf);
  Tally tally(exp2Rounded);
  // Every integer exactly, and its neighbours.
  for (int i = -1100; i <= 1100; ++i) {
    if (i >= -1074 && i <= 1023) {
      EXPECT_EQ(exp2Rounded(i), std::ldexp(1.0, i)) << i;
    }
    checkAround(tally, i, 4);
  }
  // d = ±2^-e from 1/2 down to the least subnormal, where 2^d lies next to 1.
  for (int e = 1; e <= 1074; ++e) {
    checkAround(tally, std::ldexp(1.0, -e), 2);
    checkAround(tally, -std::ldexp(1.0, -e), 2);
  }
  tally.expectNoneWrong();
}

// APEX entries hold n/m: m = 1, 10, 100, ... or a power of two, and d = n / m in double.
struct Shape {
  std::int64_t denominator;
  double from;  // d from `from` to `to`, every numerator
  double to;
};

void checkShape(Tally& tally, const Shape& shape) {
  const auto m = static_cast<double>(shape.denominator);
  const auto first = static_cast<std::int64_t>(std::ceil(shape.from * m));
  const auto last = static_cast<std::int64_t>(std::floor(shape.to * m));
  for (std::int64_t n = first; n <= last; ++n) tally.check(static_cast<double>(n) / m);
}

// One test a shape, so that the shards of the suite (GTEST_TOTAL_SHARDS) take even parts.
class Exp2OfApexQuotients : public ::testing::TestWithParam<Shape> {};

TEST_P(Exp2OfApexQuotients, EveryNumerator) {
  Tally tally(exp2Rounded);
  checkShape(tally, GetParam());
  tally.expectNoneWrong();
}

INSTANTIATE_TEST_SUITE_P(
    Exp2, Exp2OfApexQuotients,
    ::testing::Values(Shape{1, -1100, 1100}, Shape{2, -1100, 1100}, Shape{8, -1100, 1100},
                      Shape{10, -1100, 1100}, Shape{16, -1100, 1100}, Shape{100, -1100, 1100},
                      Shape{256, -1100, 1100}, Shape{1000, -1100, 1100}, Shape{1024, -64, 64},
                      Shape{10000, -32, 32}, Shape{65536, -4, 4}, Shape{100000, -4, 4},
                      Shape{1000000, -0.25, 0.75}, Shape{1000000, 6, 6.5},
                      Shape{1000000, 1023.5, 1024.1}, Shape{1000000, -1075.2, -1074.2},
                      Shape{100000000, 1.995, 2.005}));

// Over the whole range too, with random numerators and denominators of every size.
TEST(Exp2, RandomQuotientsOfApexEntries) {
  Tally tally(exp2Rounded);
  std::mt19937_64 random(11);
  const std::int64_t denominators[] = {1000000, 10000000, 1000000000, 2147483647};
  for (const std::int64_t m : denominators) {
    std::uniform_int_distribution<std::int64_t> numerator(-1076 * m, 1025 * m);
    for (int i = 0; i < 200000; ++i) {
      tally.check(static_cast<double>(numerator(random)) / static_cast<double>(m));
    }
  }
  tally.expectNoneWrong();
}

TEST(Exp2, RandomDoubles) {
  Tally tally(exp2Rounded);
  std::mt19937_64 random(2);
  std::uniform_real_distribution<double> wide(-1080.0, 1030.0);
  for (int i = 0; i < 1000000; ++i) tally.check(wide(random));
  // Every binade of |d| from the least subnormal up to 1024, with either sign.
  std::uniform_int_distribution<int> exponent(-1074, 10);
  std::uniform_real_distribution<double> mantissa(1.0, 2.0);
  for (int i = 0; i < 500000; ++i) {
    const double d = std::ldexp(mantissa(random), exponent(random));
    tally.check(i % 2 == 0 ? d : -d);
  }
  tally.expectNoneWrong();
}

TEST(Exp2, ResultsNearOverflowAndSubnormalOnes) {
  Tally tally(exp2Rounded);
  std::mt19937_64 random(3);
  // The 100,000 doubles below 1024, and random ones in the last unit below it.
  checkAround(tally, 1024.0, 100000);
  std::uniform_real_distribution<double> top(1023.0, 1024.0);
  for (int i = 0; i < 100000; ++i) tally.check(top(random));
  // Subnormal results: d below -1022 down to where 2^d rounds to 0, and the edges between.
  std::uniform_real_distribution<double> low(-1076.0, -1021.0);
  for (int i = 0; i < 1000000; ++i) tally.check(low(random));
  for (const double edge : {-1075.0, -1074.5, -1074.0, -1073.0, -1023.0, -1022.0, -1021.0}) {
    checkAround(tally, edge, 20000);
  }
  tally.expectNoneWrong();
}

// Near 1, where d is finest, 2^d comes nearest a midpoint: d = log2 of the midpoints next to 1,
// rounded, lies within about 2^-53 ulp of it.
std::vector<double> logarithmsOfMidpointsNearOne(int count) {
  std::vector<double> values;
  mpfr_t midpoint;
  mpfr_init2(midpoint, 200);
  for (int i = 0; i < count; ++i) {
    for (const int side : {-1, 1}) {
      // Below 1 the doubles lie 2^-53 apart, above 1 2^-52.
      mpfr_set_si(midpoint, 2 * i + 1, MPFR_RNDN);
      mpfr_mul_2si(midpoint, midpoint, side < 0 ? -54 : -53, MPFR_RNDN);
      if (side < 0) mpfr_neg(midpoint, midpoint, MPFR_RNDN);
      mpfr_add_ui(midpoint, midpoint, 1, MPFR_RNDN);
      mpfr_log2(midpoint, midpoint, MPFR_RNDN);
      values.push_back(mpfr_get_d(midpoint, MPFR_RNDN));
    }
  }
  mpfr_clear(midpoint);
  return values;
}

TEST(Exp2, ValuesHardestToRound) {
  Tally rounded(exp2Rounded);
  Tally exact(exactWhereDefined);
  std::vector<double> hard;
  for (const test::Quotient& q : test::kHardQuotients) hard.push_back(q.value());
  const std::size_t quotients = hard.size();
  for (const double d : logarithmsOfMidpointsNearOne(5000)) hard.push_back(d);
  for (std::size_t i = 0; i < hard.size(); ++i) {
    const double d = hard[i];
    rounded.check(d);
    exact.check(d);
    // They lie nearer a midpoint than the kernel's error bound: it must leave them open.
    double result;
    EXPECT_FALSE(exp2Fast(d, result)) << hex(d);
    if (i < quotients) {
      EXPECT_LT(rounded.reference().distanceToMidpoint(d), 0x1p-18) << hex(d);
    }
  }
  rounded.expectNoneWrong();
  exact.expectNoneWrong();
}

TEST(Exp2, ExactEvaluationAlone) {
  Tally tally(exactWhereDefined);
  std::mt19937_64 random(4);
  std::uniform_real_distribution<double> wide(-1075.0, 1024.0);
  std::uniform_real_distribution<double> near(-1.0, 1.0);
  std::uniform_real_distribution<double> low(-1075.0, -1021.0);
  for (int i = 0; i < 50000; ++i) {
    tally.check(wide(random));
    tally.check(near(random));
    tally.check(low(random));
  }
  tally.expectNoneWrong();
}

double mpfrRounded(double d) {
  static test::Exp2Reference reference;
  ++valuesChecked();
  return reference.rounded(d);
}

// The digest that every build's unit suite compares with is MPFR's.
TEST(Exp2, DigestOfTheFixedSetIsTheCorrectlyRoundedOne) {
  EXPECT_EQ(test::exp2Digest(mpfrRounded), test::kCorrectlyRoundedDigest);
}

// The kernel decides almost every value itself, so that the exact evaluation costs nothing on
// average; and whatever it decides is checked above.
TEST(Exp2, KernelLeavesFewValuesOpen) {
  std::mt19937_64 random(5);
  std::uniform_real_distribution<double> wide(-1074.0, 1023.0);
  int open = 0;
  for (int i = 0; i < 1000000; ++i) {
    double result;
    if (!exp2Fast(wide(random), result)) ++open;
  }
  EXPECT_LT(open, 100);
}

}  // namespace
}  // namespace exifac
