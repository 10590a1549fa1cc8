#include "core/condition.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/value_number.h"

namespace host::catalogue {
namespace {

struct ParseCase {
  std::string text;
  std::string category;
  Comparison comparison;
  std::string operand;
  std::optional<double> number;
};

TEST(ParseCondition, TheFirstOperatorEndsThePathAndTwoCharacterOnesComeFirst) {
  const std::vector<ParseCase> cases = {
      {"Exif\\カメラ名", "Exif\\カメラ名", Comparison::Has, "", std::nullopt},
      {"a=b", "a", Comparison::Equal, "b", std::nullopt},
      {"a<b", "a", Comparison::Less, "b", std::nullopt},
      {"a<=b", "a", Comparison::LessOrEqual, "b", std::nullopt},
      {"a>b", "a", Comparison::Greater, "b", std::nullopt},
      {"a>=b", "a", Comparison::GreaterOrEqual, "b", std::nullopt},
      {"a~b", "a", Comparison::Contains, "b", std::nullopt},
      {"a<=5", "a", Comparison::LessOrEqual, "5", 5},
      {"a=<5", "a", Comparison::Equal, "<5", std::nullopt},
      {"a>b=c", "a", Comparison::Greater, "b=c", std::nullopt},
      {"a~=x<y", "a", Comparison::Contains, "=x<y", std::nullopt},
      {"a==1", "a", Comparison::Equal, "=1", std::nullopt},
      {"a=", "a", Comparison::Equal, "", std::nullopt},
      {"Exif\\撮影時刻\\年=2008", "Exif\\撮影時刻\\年", Comparison::Equal, "2008", 2008},
      {"a>=-1", "a", Comparison::GreaterOrEqual, "-1", -1},
      {"a<1/125", "a", Comparison::Less, "1/125", 1.0 / 125},
      {"a=2008年", "a", Comparison::Equal, "2008年", std::nullopt},
      {"a=F2.8", "a", Comparison::Equal, "F2.8", std::nullopt},
      {"a~5", "a", Comparison::Contains, "5", std::nullopt},  // a part of the text, never a number
      {"a b=c d", "a b", Comparison::Equal, "c d", std::nullopt},
  };
  for (const ParseCase& c : cases) {
    const Condition parsed = parseCondition(c.text).value();
    EXPECT_EQ(parsed.category, c.category) << c.text;
    EXPECT_EQ(parsed.comparison, c.comparison) << c.text;
    EXPECT_EQ(parsed.operand, c.operand) << c.text;
    EXPECT_EQ(parsed.number, c.number) << c.text;
  }
}

TEST(ParseCondition, AConditionWithoutACategoryPathIsAnErrorNamingIt) {
  for (const std::string text : {"", "=x", "<=5", "~", ">"}) {
    const Expected<Condition> parsed = parseCondition(text);
    ASSERT_FALSE(parsed) << "accepted '" << text << "'";
    EXPECT_EQ(parsed.error().kind, ErrorKind::Usage);
    EXPECT_EQ(parsed.error().message, "the condition '" + text + "' names no category path");
  }
}

// Category paths in code page 932: カメラ名, 撮影時刻, 年, 絞り値, and 表 (95 5C), whose second
// byte is a backslash.
const std::string kCamera = "Exif\\\x83\x4A\x83\x81\x83\x89\x96\xBC";
const std::string kYear = "Exif\\\x8E\x42\x89\x65\x8E\x9E\x8D\x8F\\\x94\x4E";
const std::string kAperture = "Exif\\\x8D\x69\x82\xE8\x92\x6C";
const std::string kApexAperture = kAperture + "(APEX)";
const std::string kTable = "Exif\\\x95\x5C";

TEST(CategoryLevels, AreEachLevelWithThoseAboveItInUtf8) {
  EXPECT_EQ(categoryLevels(kYear),
            (std::vector<std::string>{"Exif", "Exif\\撮影時刻", "Exif\\撮影時刻\\年"}));
  EXPECT_EQ(categoryLevels(kTable), (std::vector<std::string>{"Exif", "Exif\\表"}));
  EXPECT_EQ(categoryLevels("\x83\x5C"), (std::vector<std::string>{"ソ"}));
}

struct MeetsCase {
  std::string condition;
  std::string catPath;  // code page 932
  std::string value;    // UTF-8
  bool meets;
};

// The attribute as the catalogue hands it to conditions, its number the one its value shows.
bool meetsValue(const MeetsCase& c) {
  const AttributeView attribute{categoryLevels(c.catPath), c.value, numberShown(c.value)};
  return meets(parseCondition(c.condition).value(), attribute);
}

void expectMeets(const std::vector<MeetsCase>& cases) {
  for (const MeetsCase& c : cases) {
    EXPECT_EQ(meetsValue(c), c.meets) << c.condition << " against '" << c.value << "'";
  }
}

TEST(Meets, ACategoryPathTakesItsOwnLevelAndThoseBelowIt) {
  expectMeets({
      {"Exif", kYear, "2008年", true},
      {"Exif\\撮影時刻", kYear, "2008年", true},
      {"Exif\\撮影時刻\\年", kYear, "2008年", true},
      {"Exif\\撮影", kYear, "2008年", false},  // a level's name is whole
      {"Exif\\撮影時刻\\年\\月", kYear, "2008年", false},
      {"Exif\\絞り値", kApexAperture, "5.63", false},
      {"Exif\\絞り値(APEX)", kApexAperture, "5.63", true},
      {"Exif\\表", kTable, "x", true},
      {"Exif\\表=x", kTable, "x", true},
      {"exif", kYear, "2008年", false},
      {"Exif\\", kYear, "2008年", false},
  });
  EXPECT_FALSE(meets(parseCondition("Exif").value(), {{}, "x", std::nullopt}));  // no category path
}

TEST(Meets, ContainsIgnoresTheCaseOfAsciiLettersOnly) {
  expectMeets({
      {"Exif~canon", kCamera, "Canon EOS 40D", true},
      {"Exif~CANON eos 4", kCamera, "Canon EOS 40D", true},
      {"Exif~EOS40", kCamera, "Canon EOS 40D", false},
      {"Exif~", kCamera, "Canon EOS 40D", true},
      {"Exif~é", kCamera, "É", false},
      {"Exif~ｃａｎｏｎ", kCamera, "ＣＡＮＯＮ", false},
      {"Exif~ＣＡＮＯＮ", kCamera, "ＣＡＮＯＮ", true},
      {"Exif~2.8", kAperture, "F2.80", true},  // a part of the text, not a number
      {"Exif~2.80", kAperture, "F2.8", false},
      {"Exif~[", kCamera, "{", false},  // '[' and '{' are no letters
  });
}

TEST(Meets, ANumberComparesWithTheNumberTheValueShows) {
  const std::string nines(400, '9');
  expectMeets({
      {"Exif=2008", kYear, "2008年", true},
      {"Exif=2008.0", kYear, "2008年", true},
      {"Exif>2008", kYear, "2008年", false},
      {"Exif>=2008", kYear, "2008年", true},
      {"Exif<2010", kYear, "2008年", true},
      {"Exif<=2.8", kAperture, "F2.8", true},
      {"Exif<2.8", kAperture, "F2.8", false},
      {"Exif>1/100", kAperture, "1/60秒", true},
      {"Exif>1/100", kAperture, "1/125秒", false},
      {"Exif<1/100", kAperture, "1/125秒", true},
      {"Exif=0.008", kAperture, "1/125秒", true},
      {"Exif<0", kApexAperture, "-1.00 (換算値 F0.7)", true},
      {"Exif=-1", kApexAperture, "-1.00 (換算値 F0.7)", true},
      {"Exif=7.38", kApexAperture, "7.38 (換算値 1/165秒)", true},
      {"Exif<5", kCamera, "Canon", false},  // a value without a number meets no number
      {"Exif>5", kCamera, "Canon", false},
      {"Exif=0", kCamera, "1/0", false},
      {"Exif>=1", kCamera, nines, true},
      {"Exif=0", kCamera, nines, false},
      {"Exif<=-1", kCamera, "-" + nines, true},
      {"Exif>=" + nines, kCamera, nines, true},
      {"Exif<" + nines, kCamera, "F2.8", true},
  });
}

TEST(Meets, ATextComparesInTheTreesOrderAndEqualsOnlyItself) {
  expectMeets({
      {"Exif>F9", kAperture, "F10.0", true},
      {"Exif<F10", kAperture, "F2.8", true},
      {"Exif<F10", kAperture, "F10.0", false},
      {"Exif<=F10.0", kAperture, "F10.0", true},
      {"Exif>=F2.8", kAperture, "F2.8", true},
      {"Exif=F2.8", kAperture, "F2.8", true},
      {"Exif=f2.8", kAperture, "F2.8", false},
      {"Exif=F02.8", kAperture, "F2.8", false},
      {"Exif>Canon", kCamera, "NIKON D70", true},
      {"Exif<Canon", kCamera, "Canon EOS 40D", false},
      {"Exif>ISO 200", kCamera, "ISO 1600", true},
      {"Exif=", kCamera, "", true},
      {"Exif=", kCamera, "x", false},
      {"Exif", kCamera, "", true},
  });
}

}  // namespace
}  // namespace host::catalogue
