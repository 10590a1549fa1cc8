/*
 * Checks the exact texts that the plug-in gives for exposure time, f-number, ISO speed, focal
 * length and the two APEX values. Most tests pair a fixture entry with its expected text;
 * expectCases builds a JPEG around that entry, runs the plug-in on its bytes and compares the
 * whole record. The ExposureAndLens tests run once per byte order, with the parameter true for
 * big-endian. The storage tests choose the order themselves, because there the expected text can
 * depend on it.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/support/byte_orders.h"
#include "tests/support/cp932.h"
#include "tests/support/exif_fixture.h"
#include "tests/support/record.h"
#include "tests/support/tags.h"

namespace exifac::test {
namespace {

// An empty `name` is a different expectation, not a missing one: the plug-in must then add nothing
// at all.
struct Case {
  FixtureEntry entry;
  std::string name;  // UTF-8; empty when nothing is added
};

std::string catPathOf(std::uint16_t tag) {
  switch (tag) {
    case kExposureTime:
      return "Exif\\シャッタースピード";
    case kFNumber:
      return "Exif\\絞り値";
    case kIsoSpeed:
      return "Exif\\ISO感度";
    case kShutterSpeed:
      return "Exif\\シャッタースピード(APEX)";
    case kAperture:
      return "Exif\\絞り値(APEX)";
    // Stands for the focal length, the one remaining tag used here; a new tag needs its own case,
    // or its tests will expect the focal length's path.
    default:
      return "Exif\\レンズ焦点距離";
  }
}

// Each entry alone in the Exif IFD gives one attribute and the same text as the comment.
void expectCases(const std::vector<Case>& cases, bool bigEndian) {
  for (const Case& c : cases) {
    const Record r = runBytes(exifIfdJpeg({c.entry}, bigEndian));
    // The entry is alone in the file, so when it is rejected no record may be present either.
    if (c.name.empty()) {
      EXPECT_FALSE(r.present) << "tag " << c.entry.tag;
      continue;
    }
    const std::string name = cp932(c.name);
    EXPECT_EQ(r, (Record{true, {{name, cp932(catPathOf(c.entry.tag))}}, name})) << c.name;
  }
}

class ExposureAndLens : public ::testing::TestWithParam<bool> {};

// Below one second the text is 1 over the quotient cut to a whole number: 1250/10 gives 1/125 and
// 10/3 gives 1/3. From one second up it has one decimal, and so has zero. The halves are unsigned,
// so 4294967295 must not turn negative.
TEST_P(ExposureAndLens, ExposureTime) {
  expectCases(
      {
          {rational(kExposureTime, 10, 1250), "(Exif)[シャッタースピード]:1/125秒"},
          {rational(kExposureTime, 10, 15), "(Exif)[シャッタースピード]:1/1秒"},
          {rational(kExposureTime, 3, 10), "(Exif)[シャッタースピード]:1/3秒"},
          {rational(kExposureTime, 15, 10), "(Exif)[シャッタースピード]:1.5秒"},
          {rational(kExposureTime, 10, 10), "(Exif)[シャッタースピード]:1.0秒"},
          {rational(kExposureTime, 4294967295u, 1), "(Exif)[シャッタースピード]:4294967295.0秒"},
          {rational(kExposureTime, 1, 4294967295u), "(Exif)[シャッタースピード]:1/4294967295秒"},
          {rational(kExposureTime, 0, 0), "(Exif)[シャッタースピード]:nan秒"},
          {rational(kExposureTime, 5, 0), "(Exif)[シャッタースピード]:inf秒"},
          {rational(kExposureTime, 0, 100), "(Exif)[シャッタースピード]:0.0秒"},
      },
      GetParam());
}

// 425/100 is exactly 4.25 and must round up to 4.3; rounding ties to even would give 4.2. Of
// several ISO values the first is shown.
TEST_P(ExposureAndLens, FNumberFocalLengthAndIso) {
  expectCases(
      {
          {rational(kFNumber, 28, 10), "(Exif)[絞り値]:F2.8"},
          {rational(kFNumber, 0, 1), "(Exif)[絞り値]:F0.0"},
          {rational(kFNumber, 2147483648u, 1), "(Exif)[絞り値]:F2147483648.0"},
          {rational(kFocalLength, 500, 10), "(Exif)[レンズ焦点距離]:50.0 mm"},
          {rational(kFocalLength, 425, 100), "(Exif)[レンズ焦点距離]:4.3 mm"},
          {shorts(kIsoSpeed, {200}), "(Exif)[ISO感度]:200"},
          {shorts(kIsoSpeed, {65535}), "(Exif)[ISO感度]:65535"},
          {shorts(kIsoSpeed, {400, 800}), "(Exif)[ISO感度]:400"},
      },
      GetParam());
}

// A shutter value v stands for 2^-v seconds: 6.97 gives 2^6.97 = 125.3, hence 1/125. The figure is
// cut in a fraction, as 53/8 gives 98.7 and 1/98. An aperture value v stands for the root of 2^v,
// so 3 gives F2.8; for 1024 the text is Finf, because 2^1024 overflows a double although its root
// would fit.
TEST_P(ExposureAndLens, ShutterSpeedAndApertureAsApex) {
  expectCases(
      {
          {srational(kShutterSpeed, 697, 100),
           "(Exif)[シャッタースピード(APEX)]:6.97 (換算値 1/125秒)"},
          {srational(kShutterSpeed, -697, 100),
           "(Exif)[シャッタースピード(APEX)]:-6.97 (換算値 125.4秒)"},
          {srational(kShutterSpeed, 0, 1), "(Exif)[シャッタースピード(APEX)]:0.00 (換算値 1.0秒)"},
          {srational(kShutterSpeed, 1, 2), "(Exif)[シャッタースピード(APEX)]:0.50 (換算値 1/1秒)"},
          {srational(kShutterSpeed, 7, 1),
           "(Exif)[シャッタースピード(APEX)]:7.00 (換算値 1/128秒)"},
          {srational(kShutterSpeed, 1, -1),
           "(Exif)[シャッタースピード(APEX)]:-1.00 (換算値 2.0秒)"},
          {srational(kShutterSpeed, -3, 2),
           "(Exif)[シャッタースピード(APEX)]:-1.50 (換算値 2.8秒)"},
          {srational(kShutterSpeed, 0, 0), "(Exif)[シャッタースピード(APEX)]:nan (換算値 nan秒)"},
          {srational(kShutterSpeed, 53, 8),
           "(Exif)[シャッタースピード(APEX)]:6.63 (換算値 1/98秒)"},
          {srational(kShutterSpeed, 40, 1),
           "(Exif)[シャッタースピード(APEX)]:40.00 (換算値 1/1099511627776秒)"},
          {srational(kShutterSpeed, 2000, 1),
           "(Exif)[シャッタースピード(APEX)]:2000.00 (換算値 1/inf秒)"},
          {srational(kShutterSpeed, -1, 0), "(Exif)[シャッタースピード(APEX)]:-inf (換算値 inf秒)"},
          {rational(kAperture, 3, 1), "(Exif)[絞り値(APEX)]:3.00 (換算値 F2.8)"},
          {rational(kAperture, 6, 1), "(Exif)[絞り値(APEX)]:6.00 (換算値 F8.0)"},
          {rational(kAperture, 0, 1), "(Exif)[絞り値(APEX)]:0.00 (換算値 F1.0)"},
          {rational(kAperture, 1024, 1), "(Exif)[絞り値(APEX)]:1024.00 (換算値 Finf)"},
          // Where every digit shows, 2^d is the double nearest the exact power, on every build.
          {srational(kShutterSpeed, 60704, 1000),
           "(Exif)[シャッタースピード(APEX)]:60.70 (換算値 1/1878126570257138944秒)"},
          {rational(kAperture, 123432, 1000),
           "(Exif)[絞り値(APEX)]:123.43 (換算値 F3787627075443104800.0)"},
      },
      GetParam());
}

TEST_P(ExposureAndLens, ShutterSpeedWithHundredsOfDigitsIsBuiltInFull) {
  const Record r = runBytes(exifIfdJpeg({srational(kShutterSpeed, -1000, 1)}, GetParam()));
  ASSERT_EQ(r.atts.size(), 1u);
  const std::string prefix = cp932("(Exif)[シャッタースピード(APEX)]:-1000.00 (換算値 ");
  const std::string& name = r.atts[0].name;
  // Has to stop the test on failure, as the substr below relies on the prefix being there.
  ASSERT_EQ(name.compare(0, prefix.size(), prefix), 0);
  // 2^1000 has 302 digits: the first 17 significant ones, then zeros, then one decimal.
  const std::string figure = name.substr(prefix.size(), name.size() - prefix.size() - 3);
  // The three bytes dropped from the end are 秒, which takes two in CP932, and the closing bracket.
  EXPECT_EQ(figure, "10715086071862673" + std::string(302 - 17, '0') + ".0");
  // Shows that the text comes through whole even when it is longer than 256 bytes.
  EXPECT_GT(name.size(), 256u);
}

// A RATIONAL takes 8 bytes, and 0xFFFFFFFC + 8 wraps to 4 in 32 bits, so a bounds check on that
// sum would wrongly pass. The offset 40000 is the plain case of lying past the end.
TEST_P(ExposureAndLens, ValuesOutsideTheDataAddNothing) {
  expectCases({{rawField(kFNumber, kRational, 1, 0xFFFFFFFCu), ""},
               {rawField(kFocalLength, kRational, 1, 40000), ""}},
              GetParam());
}

// As a LONG, 200 is stored as C8 00 00 00 in little-endian order and 00 00 00 C8 in big-endian, so
// its first two bytes read as 200 or 0.
TEST(ExposureAndLensStorage, IsoStoredAsLongReadsItsFirstTwoBytes) {
  expectCases({{longs(kIsoSpeed, {200}), "(Exif)[ISO感度]:200"}}, false);
  expectCases({{longs(kIsoSpeed, {200}), "(Exif)[ISO感度]:0"}}, true);
  // Three SHORT values lie at an offset; the offset's first two bytes are what is printed.
  FixtureEntry three = shorts(kIsoSpeed, {100, 200, 300});
  for (const bool bigEndian : {false, true}) {
    const Record r = runBytes(exifIfdJpeg({three}, bigEndian));
    // Rebuilds the same two directories to learn where the values behind them lie, so the expected
    // number follows the fixture's layout and is not fixed here.
    ExifFixture layout;
    layout.ifd0Chain = {{exifPointer()}};
    layout.exifChain = {{three}};
    const std::uint32_t valueOffset = layout.directoryOffset(2);
    // The first two bytes of the offset are its low half in little-endian order and its high half
    // in big-endian: an offset of 62 would print 62 or 0.
    const std::uint32_t printed = bigEndian ? valueOffset >> 16 : valueOffset & 0xFFFF;
    ASSERT_EQ(r.atts.size(), 1u);
    EXPECT_EQ(r.atts[0].name, cp932("(Exif)[ISO感度]:" + std::to_string(printed)));
  }
}

// Several fields together: one attribute each, in the order of the entries, and a comment that
// joins the same texts as lines.
TEST(ExposureAndLensStorage, WorkedExampleOfThreeFields) {
  const Record r = runBytes(exifIfdJpeg(
      {rational(kExposureTime, 10, 1250), rational(kFNumber, 28, 10), shorts(kIsoSpeed, {200})},
      false));
  const std::vector<std::string> names = {cp932("(Exif)[シャッタースピード]:1/125秒"),
                                          cp932("(Exif)[絞り値]:F2.8"),
                                          cp932("(Exif)[ISO感度]:200")};
  const Record expected{true,
                        {{names[0], cp932("Exif\\シャッタースピード")},
                         {names[1], cp932("Exif\\絞り値")},
                         {names[2], cp932("Exif\\ISO感度")}},
                        joinLines(names)};
  EXPECT_EQ(r, expected);
}

EXIFAC_FOR_BOTH_BYTE_ORDERS(ExposureAndLens);

}  // namespace
}  // namespace exifac::test
