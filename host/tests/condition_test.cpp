/*
 * Tests conditions in two stages. The ParseCondition tests look at what parseCondition makes of a
 * text: the category, the comparison and the first member, or the exact error message. The Meets
 * tests go on to a verdict: a code page 932 path is split by categoryLevels, numberShown reads the
 * number in the value, and hits weighs the resulting attribute against the parsed condition.
 * Conditions and values are UTF-8, while category paths are raw code page 932 bytes, so the two
 * spellings of a path must not be mixed.
 */
#include "core/condition.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/value_number.h"

namespace host::catalogue {
namespace {

// Describes the first member only; the further members of a list are covered through the Meets
// tests.
struct ParseCase {
  std::string text;
  std::string category;
  Comparison comparison;
  // The text after escapes are resolved, empty when the condition is a bare path.
  std::string operand;
  // Empty when the first member is compared as text.
  std::optional<double> number;
};

// The search runs from the left, so a>b=c splits at > and keeps b=c as its operand. At one
// position the longer operator wins; otherwise a<=b would be read as Less with the operand =b.
TEST(ParseCondition, TheFirstOperatorEndsThePathAndTwoCharacterOnesComeFirst) {
  // A short name and a raw path read numbers differently. On a path the whole operand must be a
  // number, so a=F2.8 stays a text, while fnumber<=F2.8 gives 2.8 and year=2008年 gives 2008. Short
  // names match in any case, and camera and model lead to the same category. In the last row an
  // escaped comma becomes a comma, a doubled backslash becomes one, and a backslash before another
  // letter stays.
  const std::vector<ParseCase> cases = {
      {"Exif\\カメラ名", "Exif\\カメラ名", Comparison::Has, "", std::nullopt},
      {"a=b", "a", Comparison::Equal, "b", std::nullopt},
      {"a<b", "a", Comparison::Less, "b", std::nullopt},
      {"a<=b", "a", Comparison::LessOrEqual, "b", std::nullopt},
      {"a>b", "a", Comparison::Greater, "b", std::nullopt},
      {"a>=b", "a", Comparison::GreaterOrEqual, "b", std::nullopt},
      {"a~b", "a", Comparison::Contains, "b", std::nullopt},
      {"a<=5", "a", Comparison::LessOrEqual, "5", 5},
      {"a>b=c", "a", Comparison::Greater, "b=c", std::nullopt},
      {"a~=x<y", "a", Comparison::Contains, "=x<y", std::nullopt},
      {"Exif\\撮影時刻\\年=2008", "Exif\\撮影時刻\\年", Comparison::Equal, "2008", 2008},
      {"a>=-1", "a", Comparison::GreaterOrEqual, "-1", -1},
      {"a<1/125", "a", Comparison::Less, "1/125", 1.0 / 125},
      {"a=2008年", "a", Comparison::Equal, "2008年", std::nullopt},
      {"a=F2.8", "a", Comparison::Equal, "F2.8", std::nullopt},
      {"a~5", "a", Comparison::Contains, "5", std::nullopt},  // a part of the text, never a number
      {"a b=c d", "a b", Comparison::Equal, "c d", std::nullopt},
      {"a!=b", "a", Comparison::NotEqual, "b", std::nullopt},
      {"a=<b", "a", Comparison::Equal, "<b", std::nullopt},  // a text may begin with < or >
      {"camera=<Digimax i50 MP3>", "Exif\\カメラ名", Comparison::Equal, "<Digimax i50 MP3>",
       std::nullopt},
      {"CAMERA~x", "Exif\\カメラ名", Comparison::Contains, "x", std::nullopt},
      {"model", "Exif\\カメラ名", Comparison::Has, "", std::nullopt},
      {"iso>=1600", "Exif\\ISO感度", Comparison::GreaterOrEqual, "1600", 1600},
      {"fnumber<=F2.8", "Exif\\絞り値", Comparison::LessOrEqual, "F2.8", 2.8},
      {"focal=135.0 mm", "Exif\\レンズ焦点距離", Comparison::Equal, "135.0 mm", 135},
      {"exposure=1/125秒", "Exif\\シャッタースピード", Comparison::Equal, "1/125秒", 0.008},
      {"year=2008年", "Exif\\撮影時刻\\年", Comparison::Equal, "2008年", 2008},
      {"camera=a\\,b\\\\c\\d", "Exif\\カメラ名", Comparison::Equal, "a,b\\c\\d", std::nullopt},
  };
  for (const ParseCase& c : cases) {
    const Condition parsed = parseCondition(c.text).value();
    EXPECT_EQ(parsed.category, c.category) << c.text;
    EXPECT_EQ(parsed.comparison, c.comparison) << c.text;
    // A bare path has no operand, so an empty member list is replaced by a default Member, which
    // compares as no text and no numbers.
    const Member first = parsed.members.empty() ? Member{} : parsed.members[0];
    EXPECT_EQ(first.text, c.operand) << c.text;
    const std::optional<Range<double>> numbers = first.numbers;
    // Takes the low end if there is one, else the high, so a range open on one side still yields
    // its number. The comparison is exact, without a tolerance: 1/125 and 0.008 round to the same
    // double.
    EXPECT_EQ(numbers ? (numbers->low ? numbers->low : numbers->high) : std::nullopt, c.number)
        << c.text;
  }
}

// With the operator at the very start, or no text at all, nothing is left to serve as the path.
// The message quotes the whole condition, so an empty one shows as a pair of quotes.
TEST(ParseCondition, AConditionWithoutACategoryPathIsAnErrorNamingIt) {
  for (const std::string text : {"", "=x", "<=5", "~", ">", "!=x"}) {
    const Expected<Condition> parsed = parseCondition(text);
    // Must stop the test here, because the next lines read the error.
    ASSERT_FALSE(parsed) << "accepted '" << text << "'";
    EXPECT_EQ(parsed.error().kind, ErrorKind::Usage);
    EXPECT_EQ(parsed.error().message,
              "the condition '" + text + "' names no short name or category path");
  }
}

// Positions count from 1 and in characters, not bytes: in the row with ISO感度 the operator is
// character 11, though ten characters before it take 14 bytes. A missing value is reported one
// past the end, so 'iso=' breaks at character 5.
TEST(ParseCondition, AMalformedConditionNamesTheCharacterWhereItBreaks) {
  // The advice in brackets follows the kind of value the name takes: numbers, text, dates or, for
  // a path, any value. Where the intent can be read, the message instead offers a corrected
  // condition, with the two signs reordered, the doubled one halved or the ends of a backward
  // range swapped. Dates need a real day and two-digit months, and an hour cannot follow a bare
  // year.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"iso=100..4O0",
       "'iso=100..4O0', character 10 (after 'iso=100..'): 4O0 is no number (iso takes numbers: "
       "iso=100..400)"},
      {"iso=", "'iso=', character 5 (after 'iso='): no value (iso takes numbers: iso=100..400)"},
      {"iso>=", "'iso>=', character 6 (after 'iso>='): no value (iso takes numbers: iso=100..400)"},
      {"camera~",
       "'camera~', character 8 (after 'camera~'): no value (camera takes text: "
       "camera=Canon EOS 40D)"},
      {"Exif=",
       "'Exif=', character 6 (after 'Exif='): no value (a category path takes any "
       "value: 'Exif\\カメラ名=Canon EOS 40D')"},
      {"iso=100,,200",
       "'iso=100,,200', character 9 (after 'iso=100,'): an empty member of the "
       "list (',' is between values: iso=100..400; '\\,' is a comma)"},
      {"iso=100,",
       "'iso=100,', character 9 (after 'iso=100,'): an empty member of the list (',' "
       "is between values: iso=100..400; '\\,' is a comma)"},
      {"iso=..",
       "'iso=..', character 5 (after 'iso='): .. alone is no range (iso takes numbers: "
       "iso=100..400)"},
      {"camera=a..b",
       "'camera=a..b', character 9 (after 'camera=a'): a range on a text (camera "
       "takes text: camera=Canon EOS 40D)"},
      {"date=2008-02-30",
       "'date=2008-02-30', character 6 (after 'date='): 2008-02-30 is no date "
       "(date takes dates: date=2008-06..2008-08)"},
      {"date=2008-5",
       "'date=2008-5', character 6 (after 'date='): 2008-5 is no date (date takes "
       "dates: date=2008-06..2008-08)"},
      {"date=2008T15",
       "'date=2008T15', character 6 (after 'date='): 2008T15 is no date (date "
       "takes dates: date=2008-06..2008-08)"},
      {"iso=>1600",
       "'iso=>1600', character 4 (after 'iso'): => is no operator; did you mean iso>=1600?"},
      {"iso==100",
       "'iso==100', character 4 (after 'iso'): == is no operator; did you mean iso=100?"},
      {"camera==X",
       "'camera==X', character 7 (after 'camera'): == is no operator; did you mean camera=X?"},
      {"Exif\\ISO感度=<5",
       "'Exif\\ISO感度=<5', character 11 (after 'Exif\\ISO感度'): =< is no "
       "operator; did you mean Exif\\ISO感度<=5?"},
      {"camera!X",
       "'camera!X', character 7 (after 'camera'): ! alone is no operator; did you mean camera!=X?"},
      {"iso=400..100",
       "'iso=400..100', character 5 (after 'iso='): 400..100 runs backwards; did "
       "you mean iso=100..400?"},
      {"date=2009..2008",
       "'date=2009..2008', character 6 (after 'date='): 2009..2008 runs "
       "backwards; did you mean date=2008..2009?"},
      {"iso>=100..400",
       "'iso>=100..400', character 9 (after 'iso>=100'): a range takes = or != "
       "(iso takes numbers: iso=100..400)"},
      {"date~2008",
       "'date~2008', character 6 (after 'date~'): ~ takes a text (date takes dates: "
       "date=2008-06..2008-08)"},
  };
  for (const auto& [text, message] : cases) {
    const Expected<Condition> parsed = parseCondition(text);
    ASSERT_FALSE(parsed) << "accepted '" << text << "'";
    EXPECT_EQ(parsed.error().kind, ErrorKind::Usage);
    // The full wording is compared, so a change to any message or example has to be made in this
    // table too.
    EXPECT_EQ(parsed.error().message, message);
  }
}

// Category paths in code page 932: カメラ名, 撮影時刻, 年, 絞り値, and 表 (95 5C), whose second
// byte is a backslash.
const std::string kCamera = "Exif\\\x83\x4A\x83\x81\x83\x89\x96\xBC";
// A hex escape takes in every hex digit that follows it, so a plain digit or a letter from a to f
// must not come straight after one within the same literal.
const std::string kYear = "Exif\\\x8E\x42\x89\x65\x8E\x9E\x8D\x8F\\\x94\x4E";
const std::string kAperture = "Exif\\\x8D\x69\x82\xE8\x92\x6C";
// Built from kAperture at start-up, so it has to stay below it. It differs only by its suffix,
// which lets the tests show that a level is not matched by its beginning.
const std::string kApexAperture = kAperture + "(APEX)";
const std::string kTable = "Exif\\\x95\x5C";
const std::string kIso = "Exif\\ISO\x8A\xB4\x93\x78";
const std::string kExposure =
    "Exif\\\x83\x56\x83\x83\x83\x62\x83\x5E\x81\x5B\x83\x58\x83\x73\x81\x5B\x83\x68";
const std::string kFocal = "Exif\\\x83\x8C\x83\x93\x83\x59\x8F\xC5\x93\x5F\x8B\x97\x97\xA3";

TEST(CategoryLevels, AreEachLevelWithThoseAboveItInUtf8) {
  EXPECT_EQ(categoryLevels(kYear),
            (std::vector<std::string>{"Exif", "Exif\\撮影時刻", "Exif\\撮影時刻\\年"}));
  // A split on raw bytes would cut this character in two and give a third level.
  EXPECT_EQ(categoryLevels(kTable), (std::vector<std::string>{"Exif", "Exif\\表"}));
  // Here the backslash byte is the last of the path, yet it neither ends a level nor adds an empty
  // one.
  EXPECT_EQ(categoryLevels("\x83\x5C"), (std::vector<std::string>{"ソ"}));
}

// One attribute against one condition, with the verdict expected from hits.
struct MeetsCase {
  std::string condition;
  std::string catPath;  // code page 932
  std::string value;    // UTF-8
  bool meets;
};

// The attribute as the catalogue hands it to conditions, its number the one its value shows.
bool meetsValue(const MeetsCase& c) {
  // The number comes from numberShown, so a failing numeric case may have its cause there and not
  // in hits.
  const AttributeView attribute{categoryLevels(c.catPath), c.value, numberShown(c.value)};
  return hits(parseCondition(c.condition).value(), attribute);
}

void expectMeets(const std::vector<MeetsCase>& cases) {
  for (const MeetsCase& c : cases) {
    // Failures are all reported at this line, so the message has to identify the case. As the
    // check is not fatal, the remaining cases still run.
    EXPECT_EQ(meetsValue(c), c.meets) << c.condition << " against '" << c.value << "'";
  }
}

// A path matches when it equals one of the attribute's levels, letter case included. A path one
// level deeper than the attribute, or one with a trailing backslash, equals none of them.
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
  // Without levels there is nothing to equal, so even the shortest path fails.
  EXPECT_FALSE(hits(parseCondition("Exif").value(), {{}, "x", std::nullopt}));  // no category path
}

TEST(Meets, ContainsIgnoresTheCaseOfAsciiLettersOnly) {
  // The codes of '[' and '{' differ by 32, just as those of 'A' and 'a' do, so folding case
  // without first checking for a letter would make the last row match.
  expectMeets({
      {"Exif~canon", kCamera, "Canon EOS 40D", true},
      {"Exif~CANON eos 4", kCamera, "Canon EOS 40D", true},
      {"Exif~EOS40", kCamera, "Canon EOS 40D", false},
      {"Exif~é", kCamera, "É", false},
      {"Exif~ｃａｎｏｎ", kCamera, "ＣＡＮＯＮ", false},
      {"Exif~ＣＡＮＯＮ", kCamera, "ＣＡＮＯＮ", true},
      {"Exif~2.8", kAperture, "F2.80", true},  // a part of the text, not a number
      {"Exif~2.80", kAperture, "F2.8", false},
      {"Exif~[", kCamera, "{", false},  // '[' and '{' are no letters
  });
}

TEST(Meets, ANumberComparesWithTheNumberTheValueShows) {
  // Far beyond the largest double, about 1.8e308. Such a value must still rank above 1, below -1
  // when negative, and meet >= against itself.
  const std::string nines(400, '9');
  // The number may sit among other text: F2.8 counts as 2.8, and 1/60秒 as about 0.0167, which is
  // above 1/100, while 1/125秒 is below it. When a value shows two numbers the first decides, so
  // -1.00 (換算値 F0.7) is -1. Canon shows none and therefore fails < 5 and > 5 alike.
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

// Order and equality follow different rules. In the order, runs of digits count as numbers, so
// F10.0 comes after F9 and ISO 1600 after ISO 200, where a byte comparison would say the opposite.
// Equality takes the text exactly: neither f2.8 nor F02.8 equals F2.8. A bare path asks for no
// value, so even an empty one meets it.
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
      {"Exif", kCamera, "", true},
  });
}

TEST(Meets, ListsRangesGlobsAndBlanksAtTheEnd) {
  // One matching member of a list is enough, and both ends of a range belong to it: 400 meets
  // 100..400, 401 does not. Blanks are ignored at the end of either side but count at the start.
  // With ~, an unescaped * or ? turns the search for a part into a match of the whole value, still
  // ignoring case: canon*40? covers Canon EOS 40D, while canon*40 leaves the D over. An escaped
  // wildcard is an ordinary character, so \? is again a search for a part. For !=, a hit marks the
  // excluded value.
  expectMeets({
      {"camera=NIKON D70,Canon EOS 40D", kCamera, "Canon EOS 40D", true},
      {"camera=NIKON D70,Canon", kCamera, "Canon EOS 40D", false},
      {"camera=C960Z,D460Z", kCamera, "C960Z,D460Z", false},
      {"camera=C960Z\\,D460Z", kCamera, "C960Z,D460Z", true},
      {"camera=PENTAX K10D", kCamera, "PENTAX K10D        ", true},
      {"camera=PENTAX K10D  ", kCamera, "PENTAX K10D", true},
      {"camera= PENTAX K10D", kCamera, "PENTAX K10D", false},
      {"camera!=NIKON D70", kCamera, "NIKON D70", true},  // its value meets it: != is per file
      {"camera~canon*40?", kCamera, "Canon EOS 40D", true},
      {"camera~canon*40", kCamera, "Canon EOS 40D", false},  // a glob takes the whole value
      {"camera~*EOS*", kCamera, "Canon EOS 40D", true},
      {"camera~?anon*", kCamera, "Canon", true},
      {"camera~?", kCamera, "é", true},  // ? is one character, not one byte
      {"camera~a\\*b", kCamera, "a*b", true},
      {"camera~a\\*b", kCamera, "axb", false},
      {"camera~\\?", kCamera, "x?y", true},
      {"iso=100..400", kIso, "400", true},
      {"iso=100..400", kIso, "401", false},
      {"iso=..400", kIso, "12", true},
      {"iso=1600..", kIso, "1599", false},
      {"iso=100..200,1600..", kIso, "3200", true},
      {"iso=100..200,1600..", kIso, "800", false},
      {"Exif=100..400", kCamera, "200", true},  // a range on a path, of numbers
      {"Exif=a..b", kCamera, "a..b", true},     // no numbers: the text itself
      {"Exif=2008年", kYear, "2008年", true},
      {"Exif=2008.0年", kYear, "2008年", false},  // on a path, a number written as a whole
      {"fnumber=F2.8", kAperture, "F2.8", true},
      {"fnumber=2.8", kAperture, "F2.80", true},
      {"exposure<1/100秒", kExposure, "1/125秒", true},
      {"focal=50mm", kFocal, "50.0 mm", true},
  });
}

}  // namespace
}  // namespace host::catalogue
