// Runs a parameterised suite once for little-endian ("II") and once for big-endian ("MM") files.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace exifac::test {

inline std::string byteOrderName(const ::testing::TestParamInfo<bool>& order) {
  return order.param ? "MM" : "II";
}

}  // namespace exifac::test

#define EXIFAC_FOR_BOTH_BYTE_ORDERS(Suite)                                    \
  INSTANTIATE_TEST_SUITE_P(ByteOrders, Suite, ::testing::Values(false, true), \
                           ::exifac::test::byteOrderName)
