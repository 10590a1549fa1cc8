/*
 * Checks how the camera name and artist entries of IFD0 become attributes and comment lines, in
 * both byte orders. Each test builds a JPEG with ExifFixture, hands it to the plug-in in memory
 * and compares the whole Record, so an extra attribute or a changed comment fails as well.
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

// Built before main runs. The table behind cp932 is constexpr, so it is ready whichever file is
// initialised first.
const std::string kModelPath = cp932("Exif\\カメラ名");
const std::string kArtistPath = cp932("Exif\\作者名");

// The value is added outside cp932, which would throw on raw bytes such as 81 40 FF.
std::string model(const std::string& value) {
  return cp932("(Exif)[カメラ名]:") + value;
}
std::string artist(const std::string& value) {
  return cp932("(Exif)[作者名]:") + value;
}

// The record of an IFD0 holding `entries`, in the given byte order.
Record ifd0Record(const FixtureIfd& entries, bool bigEndian) {
  ExifFixture f;
  f.bigEndian = bigEndian;
  f.ifd0Chain[0] = entries;
  return runBytes(f.jpeg());
}

// The bytes of a literal, inner zero bytes included, without the closing one.
template <std::size_t N>
Bytes str(const char (&literal)[N]) {
  // N counts the literal's closing zero, so "XY\0" has N = 4 and gives the three bytes 58 59 00.
  return Bytes(literal, literal + N - 1);
}

struct TextCase {
  const char* what;
  FixtureEntry entry;
  std::string name;  // empty: the entry adds nothing
};

// The parameter is true for big-endian files.
class TextAttributes : public ::testing::TestWithParam<bool> {};

TEST_P(TextAttributes, EntriesAndTheirTexts) {
  const std::string longText(300, 'L');
  // The rows expect the count to choose only where the text is read: in the field up to 4, at the
  // offset from 5. It does not limit the text, so count 5 over "ABCDEFG" still gives all seven
  // letters. Inline text without a zero ends with the field's four bytes.
  const TextCase cases[] = {
      {"text at an offset", text(kModel, "ABC-1"), model("ABC-1")},
      {"inline text", bytesAt(kModel, kAscii, 4, {0x41, 0x42, 0x31, 0x00}), model("AB1")},
      {"artist", text(kArtist, "Studio 7"), artist("Studio 7")},
      {"count 5 is read at the offset",
       bytesAt(kModel, kAscii, 5, str("ABCD\0"), Placement::Offset), model("ABCD")},
      {"count 0 still reads the inline bytes", bytesAt(kModel, kAscii, 0, str("XY\0")),
       model("XY")},
      {"empty text gives the bare label", bytesAt(kArtist, kAscii, 1, {0}), artist("")},
      {"text ends at its first zero", bytesAt(kModel, kAscii, 10, str("AB\0\0\0\0\0\0\0\0")),
       model("AB")},
      {"zero beyond count", bytesAt(kModel, kAscii, 5, str("ABCDEFG\0")), model("ABCDEFG")},
      {"bytes pass unchanged", text(kArtist, "a \x81\x40\xff\r\n "), artist("a \x81\x40\xff\r\n ")},
      {"four inline bytes without zero", bytesAt(kModel, kAscii, 4, str("WXYZ")), model("WXYZ")},
      {"type is not looked at", bytesAt(kModel, kUndefined, 4, str("AB\0\0")), model("AB")},
      {"offset outside the data", rawField(kModel, kAscii, 10, 0xFFFFFF00u), ""},
      // Wrapped around 32 bits, the offset would reach the APP1 marker 10 bytes before the header.
      {"offset wrapping to the bytes before the header", rawField(kModel, kAscii, 10, 0xFFFFFFF6u),
       ""},
      {"long text is built in full", text(kArtist, longText), artist(longText)},
  };
  for (const TextCase& c : cases) {
    const Record r = ifd0Record({c.entry}, GetParam());
    if (c.name.empty()) {
      // The entry is the only one in the file, so when it adds nothing there is no record at all.
      EXPECT_FALSE(r.present) << c.what;
      continue;
    }
    const std::string& path = c.entry.tag == kModel ? kModelPath : kArtistPath;
    // With a single attribute the comment is that attribute's name, without a line break.
    const Record expected{true, {{c.name, path}}, c.name};
    EXPECT_EQ(r, expected) << c.what;
  }
}

TEST_P(TextAttributes, TwoEntriesGiveTwoAttributesAndTwoLines) {
  // Attributes and comment lines are expected in the order of the entries.
  const Record r = ifd0Record({text(kModel, "ABC-1"), text(kArtist, "Studio 7")}, GetParam());
  const Record expected{true,
                        {{model("ABC-1"), kModelPath}, {artist("Studio 7"), kArtistPath}},
                        joinLines({model("ABC-1"), artist("Studio 7")})};
  EXPECT_EQ(r, expected);
}

TEST_P(TextAttributes, TextRunningToTheEndOfTheData) {
  ExifFixture f;
  f.bigEndian = GetParam();
  f.ifd0Chain[0] = {text(kModel, "ABCDEFGH")};
  Bytes jpeg = f.jpeg();
  // The text is the last value in the TIFF data, so the cut leaves H as the final byte. The APP1
  // length stays as written and now reaches one byte past the data.
  jpeg.resize(jpeg.size() - 3);  // EOI and the text's zero byte
  EXPECT_EQ(runBytes(jpeg), (Record{true, {{model("ABCDEFGH"), kModelPath}}, model("ABCDEFGH")}));
}

EXIFAC_FOR_BOTH_BYTE_ORDERS(TextAttributes);

}  // namespace
}  // namespace exifac::test
