/*
 * Builds small JPEG streams around one or a few Exif fields, runs them through the library in both
 * byte orders and compares the whole record. A capture time yields six attributes and one comment
 * line, while a user comment yields comment lines only. The cases fix where a text ends: at a zero
 * byte, at its count or at the end of the data.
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

// Drops only the literal's closing zero, so zeros written inside it stay part of the field's
// bytes.
template <std::size_t N>
Bytes str(const char (&literal)[N]) {
  return Bytes(literal, literal + N - 1);
}

// The six attributes and the comment line of a capture time whose pieces are given.
Record captureRecord(const std::string& y, const std::string& mo, const std::string& d,
                     const std::string& h, const std::string& mi, const std::string& s) {
  const std::string label = "(Exif)[撮影時刻]:";
  // The label stands in every attribute but only once in the comment line. Joining comes before
  // the conversion to code page 932, so the source keeps readable text.
  const auto unit = [&](const std::string& piece, const std::string& u) {
    return Attribute{cp932(label + piece + u), cp932("Exif\\撮影時刻\\" + u)};
  };
  return Record{
      true,
      {unit(y, "年"), unit(mo, "月"), unit(d, "日"), unit(h, "時"), unit(mi, "分"), unit(s, "秒")},
      cp932(label + y + "年" + mo + "月" + d + "日" + h + "時" + mi + "分" + s + "秒")};
}

// The parameter is the byte order, true for big-endian, and goes to the fixture that writes the
// stream.
class CaptureTime : public ::testing::TestWithParam<bool> {};

TEST_P(CaptureTime, PiecesAreCopiedAsStored) {
  struct Case {
    const char* what;
    FixtureEntry entry;
    Record expected;
  };
  const std::string blank(2, ' ');
  // The pieces are cut by position, not by separator: 4 bytes for the year, then 2 for each other
  // piece, with one byte skipped between them. Hence dashes and a T work like colons and spaces
  // come through as they are. The last case states a count of 2 and still gets all 19 bytes read.
  const Case cases[] = {
      {"worked example", text(kDateTimeOriginal, "2014:12:30 01:02:18"),
       captureRecord("2014", "12", "30", "01", "02", "18")},
      {"other separators", text(kDateTimeOriginal, "2014-12-30T01:02:18"),
       captureRecord("2014", "12", "30", "01", "02", "18")},
      {"blank with spaces", text(kDateTimeOriginal, "    :  :     :  :  "),
       captureRecord("    ", blank, blank, blank, blank, blank)},
      {"count and type not looked at",
       bytesAt(kDateTimeOriginal, kUndefined, 2, str("1999:01:02 03:04:05"), Placement::Offset),
       captureRecord("1999", "01", "02", "03", "04", "05")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(runBytes(exifIfdJpeg({c.entry}, GetParam())), c.expected) << c.what;
  }
}

TEST_P(CaptureTime, ZeroBytesEndTheTexts) {
  const Record zeros =
      runBytes(exifIfdJpeg({bytesAt(kDateTimeOriginal, kAscii, 20, Bytes(20, 0))}, GetParam()));
  ASSERT_EQ(zeros.atts.size(), 6u);
  // A piece that starts with a zero ends the text right after the label, so the unit that would
  // follow it is lost as well.
  for (const Attribute& a : zeros.atts) EXPECT_EQ(a.name, cp932("(Exif)[撮影時刻]:"));
  EXPECT_EQ(zeros.atts[5].catPath, cp932("Exif\\撮影時刻\\秒"));
  EXPECT_EQ(zeros.comment, cp932("(Exif)[撮影時刻]:"));

  // The octal escape takes three digits, so the bytes are "2014:", a zero, then "2:30 01:02:18"
  // and a last zero, 20 in all. The month alone starts with a zero: its attribute stops at the
  // label and the day is still read, but the comment, being one text, stops after the year.
  const Record month = runBytes(exifIfdJpeg(
      {bytesAt(kDateTimeOriginal, kAscii, 20, str("2014:\0002:30 01:02:18\0"))}, GetParam()));
  ASSERT_EQ(month.atts.size(), 6u);
  EXPECT_EQ(month.atts[0].name, cp932("(Exif)[撮影時刻]:2014年"));
  EXPECT_EQ(month.atts[1].name, cp932("(Exif)[撮影時刻]:"));
  EXPECT_EQ(month.atts[2].name, cp932("(Exif)[撮影時刻]:30日"));
  EXPECT_EQ(month.comment, cp932("(Exif)[撮影時刻]:2014年"));
}

TEST_P(CaptureTime, NineteenBytesMustLieInsideTheData) {
  ExifFixture f;
  f.bigEndian = GetParam();
  f.ifd0Chain = {{exifPointer()}};
  f.exifChain = {{text(kDateTimeOriginal, "2014:12:30 01:02:18")}};
  Bytes jpeg = f.jpeg();
  jpeg.resize(jpeg.size() - 3);  // EOI and the closing zero: 19 bytes remain
  EXPECT_EQ(runBytes(jpeg).atts.size(), 6u);
  // With 18 bytes left the field is passed over, and as the fixture holds nothing else that gives
  // text, there is no record at all.
  jpeg.pop_back();
  EXPECT_FALSE(runBytes(jpeg).present);
}

// Copies exactly 8 bytes of the prefix, zeros included, so the caller must pass an array of at
// least that length.
Bytes prefixed(const char* prefix, const Bytes& body) {
  Bytes out(prefix, prefix + 8);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// The label and the text are separate lines, so a text that turns out empty leaves the label
// alone.
TEST_P(CaptureTime, UserCommentGoesIntoTheCommentOnly) {
  const std::string label = cp932("(Exif)[コメント]:");
  struct Case {
    const char* what;
    FixtureEntry entry;
    std::optional<std::string> comment;
  };
  const char kAsciiPrefix[] = "ASCII\0\0\0";
  const char kUnicode[] = "UNICODE\0";
  const auto comment = [&](std::uint32_t count, const Bytes& bytes) {
    return bytesAt(kUserComment, kUndefined, count, bytes, Placement::Offset);
  };
  // The count includes the 8 prefix bytes: 16 leaves 8 for "Good day", 9 leaves one, and 8 leaves
  // none, which drops the label too. The prefix does not select a decoding, so UTF-16 text ends at
  // its first zero byte: after H in little-endian, before it in big-endian. With the huge count
  // the text runs on into the two EOI bytes, which therefore appear after "end".
  const Case cases[] = {
      {"worked example", comment(16, prefixed(kAsciiPrefix, str("Good day"))),
       label + "\r\nGood day"},
      {"UTF-16 little-endian stops after one letter",
       comment(12, prefixed(kUnicode, {'H', 0, 'i', 0})), label + "\r\nH"},
      {"UTF-16 big-endian gives the label only", comment(12, prefixed(kUnicode, {0, 'H', 0, 'i'})),
       label},
      {"zeros give the label only", comment(16, prefixed(kAsciiPrefix, Bytes(8, 0))), label},
      {"count 8 adds nothing", comment(8, prefixed(kAsciiPrefix, {})), std::nullopt},
      {"count 9 takes one byte", comment(9, prefixed(kAsciiPrefix, str("xyz"))), label + "\r\nx"},
      {"spaces and line breaks are kept", comment(14, prefixed(kAsciiPrefix, str("  a\r\nb"))),
       label + "\r\n  a\r\nb"},
      {"type is not looked at",
       bytesAt(kUserComment, kAscii, 11, prefixed(kAsciiPrefix, str("abc")), Placement::Offset),
       label + "\r\nabc"},
      {"prefix outside the data", rawField(kUserComment, kUndefined, 20, 0xFFFFFFF8u),
       std::nullopt},
      {"huge count is cut at the end of the data",
       comment(0xFFFFFFFFu, prefixed(kAsciiPrefix, str("end"))), label + "\r\nend\xff\xd9"},
  };
  for (const Case& c : cases) {
    const Record r = runBytes(exifIfdJpeg({c.entry}, GetParam()));
    // Without a comment there is no record either, because these fields add no attributes.
    EXPECT_EQ(r.present, c.comment.has_value()) << c.what;
    EXPECT_TRUE(r.atts.empty()) << c.what;
    EXPECT_EQ(r.comment, c.comment) << c.what;
  }
}

TEST_P(CaptureTime, ExifFieldsStandAtThePointerAndRepeatInTheChain) {
  ExifFixture f;
  f.bigEndian = GetParam();
  f.ifd0Chain = {{text(kModel, "before"), exifPointer(), text(kArtist, "after")}};
  f.exifChain = {{bytesAt(kUserComment, kUndefined, 12, prefixed("ASCII\0\0\0", str("c1\0\0"))),
                  rawField(kExifIfdPointer, kLong, 1, 8)},
                 {bytesAt(kUserComment, kUndefined, 12, prefixed("ASCII\0\0\0", str("c2\0\0")))}};
  // The order of lines shows the walk: the Exif directory and the one chained to it are read where
  // the pointer stands, between the two IFD0 texts.
  const Record r = runBytes(f.jpeg());
  const std::string label = cp932("(Exif)[コメント]:");
  EXPECT_EQ(r.comment, joinLines({cp932("(Exif)[カメラ名]:before"), label, "c1", label, "c2",
                                  cp932("(Exif)[作者名]:after")}));
  EXPECT_EQ(r.atts.size(), 2u) << "the pointer inside the Exif IFD is passed over";
}

// Runs each test above once for each byte order; without it the parameterised tests have no values
// to run with.
EXIFAC_FOR_BOTH_BYTE_ORDERS(CaptureTime);

}  // namespace
}  // namespace exifac::test
