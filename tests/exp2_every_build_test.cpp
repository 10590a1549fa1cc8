// 2^d gives the same bits on every build, the 32-bit and Windows ones included: its digest over a
// fixed set of 2.7 million values is the one that MPFR's correctly rounded values give
// (exp2_test.cpp checks that on the build machine).
#include <gtest/gtest.h>

#include "attributes/exp2.h"
#include "tests/support/exp2_values.h"

namespace exifac {
namespace {

TEST(Exp2EveryBuild, GivesTheCorrectlyRoundedBits) {
  EXPECT_EQ(test::exp2Digest(exp2Rounded), test::kCorrectlyRoundedDigest);
}

}  // namespace
}  // namespace exifac
