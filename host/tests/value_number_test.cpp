#include "core/value_number.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace host::catalogue {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
const std::string kNines(400, '9');

struct Case {
  std::string text;
  std::optional<double> number;
};

// Values as the plug-in writes them, in code page 932: 年 94 4E, 秒 95 62, 月 8C 8E, 換算値
// 8A B7 8E 5A 92 6C.
TEST(NumberShown, IsTheFirstNumberOfTheValue) {
  const std::vector<Case> cases = {
      {"2008\x94\x4E", 2008},
      {"F2.8", 2.8},
      {"1/125\x95\x62", 1.0 / 125},
      {"05\x8C\x8E", 5},
      {"7.38 (\x8A\xB7\x8E\x5A\x92\x6C 1/165\x95\x62)", 7.38},
      {"-1.00 (\x8A\xB7\x8E\x5A\x92\x6C F0.7)", -1},
      {"-1", -1},
      {"ISO-200", -200},  // a minus right before the digits belongs to them
      {"5-3", 5},
      {"2.", 2},
      {"1.2.3", 1.2},
      {"1/2/4", 0.5},
      {"1/", 1},
      {"Canon EOS 40D", 40},
      {"Canon", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"1/0", std::nullopt},
      {"F1/0.0", std::nullopt},
      {kNines, kInfinity},
      {"-" + kNines, -kInfinity},
      {kNines + ".5", kInfinity},
      {"1/" + kNines, 0},
      {kNines + "/" + kNines, std::nullopt},  // infinity over infinity is no number
      {"0." + std::string(400, '0') + "1", 0},
      {std::string(400, '0') + "7", 7},
  };
  for (const Case& c : cases) EXPECT_EQ(numberShown(c.text), c.number) << c.text;
}

TEST(NumberOperand, IsANumberAsAWhole) {
  const std::vector<Case> cases = {
      {"2008", 2008},
      {"-1", -1},
      {"2.8", 2.8},
      {"1/125", 1.0 / 125},
      {"05", 5},
      {kNines, kInfinity},
      {"-" + kNines, -kInfinity},
      {"2008\x94\x4E", std::nullopt},
      {"F2.8", std::nullopt},
      {" 5", std::nullopt},
      {"2.", std::nullopt},
      {"1/0", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
      {kNines + "/" + kNines, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(numberOperand(c.text), c.number) << c.text;
}

}  // namespace
}  // namespace host::catalogue
