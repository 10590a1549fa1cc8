/*
 * Checks how six separate attribute pieces, year down to second, become one capture time, and how
 * that time is written as sortable text and read back. recordOf builds the attribute lists that
 * captureTimeOf takes; captureTimeOfText is tested on the text form, both as a round trip and with
 * malformed input.
 */
#include "core/capture_time.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "tests/support/cp932.h"

namespace host {
namespace {

using exifac::test::cp932;

// The order matters: it matches the order of the values in each case and fixes where each piece
// lands in the record.
constexpr std::array<const char*, 6> kUnits = {"年", "月", "日", "時", "分", "秒"};

// The record the plug-in gives for six capture-time values, each "" for a bare label.
std::vector<Attribute> recordOf(const std::array<std::string, 6>& values) {
  // This unrelated attribute takes index 0, so the pieces start at 1: record[1] is the year and
  // pathless[3] below is the day.
  std::vector<Attribute> record = {{cp932("(Exif)[カメラ名]:X"), cp932("Exif\\カメラ名")}};
  for (std::size_t i = 0; i < kUnits.size(); ++i) {
    record.push_back({cp932("(Exif)[撮影時刻]:" + values[i]),
                      cp932(std::string("Exif\\撮影時刻\\") + kUnits[i])});
  }
  return record;
}

struct Case {
  std::array<std::string, 6> values;
  const char* taken;  // null: no capture time
};

TEST(CaptureTime, SixPiecesMakeARealDateAndTimeOrNone) {
  // Both ends of the range come first, then leap years: 2000 divides by 400 and has a 29 February,
  // 1900 does not. The last rows break the form of the year or month: no unit, a letter O for a
  // zero, too few digits.
  const std::vector<Case> cases = {
      {{"2008年", "05月", "30日", "15時", "56分", "01秒"}, "2008-05-30T15:56:01"},
      {{"0001年", "01月", "01日", "00時", "00分", "00秒"}, "0001-01-01T00:00:00"},
      {{"9999年", "12月", "31日", "23時", "59分", "59秒"}, "9999-12-31T23:59:59"},
      {{"2008年", "02月", "29日", "00時", "00分", "00秒"}, "2008-02-29T00:00:00"},
      {{"2000年", "02月", "29日", "00時", "00分", "00秒"}, "2000-02-29T00:00:00"},
      {{"1900年", "02月", "29日", "00時", "00分", "00秒"}, nullptr},
      {{"2007年", "02月", "29日", "00時", "00分", "00秒"}, nullptr},
      {{"2008年", "04月", "31日", "00時", "00分", "00秒"}, nullptr},
      {{"0000年", "00月", "00日", "00時", "00分", "00秒"}, nullptr},
      {{"2008年", "13月", "01日", "00時", "00分", "00秒"}, nullptr},
      {{"2008年", "05月", "30日", "24時", "00分", "00秒"}, nullptr},
      {{"2008年", "05月", "30日", "15時", "60分", "00秒"}, nullptr},
      {{"2008年", "05月", "30日", "15時", "56分", "60秒"}, nullptr},
      {{"    年", "  月", "  日", "  時", "  分", "  秒"}, nullptr},
      {{"2008年", "", "", "", "", ""}, nullptr},
      {{"2008", "05月", "30日", "15時", "56分", "01秒"}, nullptr},
      {{"20O8年", "05月", "30日", "15時", "56分", "01秒"}, nullptr},
      {{"208年", "05月", "30日", "15時", "56分", "01秒"}, nullptr},
      {{"2008年", "5月", "30日", "15時", "56分", "01秒"}, nullptr},
  };
  for (const Case& c : cases) {
    const std::optional<CaptureTime> time = captureTimeOf(recordOf(c.values));
    SCOPED_TRACE(c.values[0] + c.values[1] + c.values[2] + c.values[3] + c.values[4] + c.values[5]);
    // Fatal on purpose: past this line a present time implies that taken is not null, so it can be
    // compared and parsed.
    ASSERT_EQ(time.has_value(), c.taken != nullptr);
    if (time) {
      EXPECT_EQ(sortableText(*time), c.taken);
      // The catalogue's text reads back as the same time.
      const std::optional<CaptureTime> back = captureTimeOfText(c.taken);
      ASSERT_TRUE(back);
      EXPECT_EQ(sortableText(*back), c.taken);
    }
  }
}

TEST(CaptureTime, ATextSortableTextNeverWritesIsNone) {
  // The accepted form has exactly 19 characters, so one digit less, one more or a final newline is
  // refused, as is a minus sign in a digit's place.
  for (const char* text : {"", "2008-05-30T15:56:0", "2008-05-30T15:56:011", "2008-05-30 15:56:01",
                           "2008/05/30T15:56:01", "2008-05-30T15:56:6O", "0000-01-01T00:00:00",
                           "2008-13-01T00:00:00", "2007-02-29T00:00:00", "2008-05-30T24:00:00",
                           "-008-05-30T15:56:01", "2008-05-30T15:56:01\n"}) {
    EXPECT_FALSE(captureTimeOfText(text)) << text;
  }
}

TEST(CaptureTime, TheFirstPieceOfEachLevelDecides) {
  std::vector<Attribute> record = recordOf({"2008年", "05月", "30日", "15時", "56分", "01秒"});
  std::vector<Attribute> later = recordOf({"2010年", "01月", "02日", "03時", "04分", "05秒"});
  // Appended after the first seven attributes, so every 2010 piece follows its 2008 counterpart.
  record.insert(record.end(), later.begin(), later.end());
  EXPECT_EQ(sortableText(*captureTimeOf(record)), "2008-05-30T15:56:01");
  // A blank first year is no date, whatever comes after it.
  record[1].name = cp932("(Exif)[撮影時刻]:");
  EXPECT_FALSE(captureTimeOf(record));
  // A piece without its category path is not one.
  std::vector<Attribute> pathless = recordOf({"2008年", "05月", "30日", "15時", "56分", "01秒"});
  // Index 3 is the day; the five pieces left do not make a time.
  pathless[3].catPath.reset();
  EXPECT_FALSE(captureTimeOf(pathless));
}

}  // namespace
}  // namespace host
