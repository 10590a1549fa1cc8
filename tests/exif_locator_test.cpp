/*
 * Assembles JPEG streams byte by byte and checks where findExifTiff finds the TIFF header, or that
 * it refuses the stream. Segments are stepped over by their length until the first APP1, which
 * settles the result: if it holds no valid Exif header, a later one is not tried. A last test
 * checks the values read from the header.
 */
#include "exif/exif_locator.h"

#include <gtest/gtest.h>

#include "tests/support/exif_fixture.h"

namespace exifac::test {
namespace {

// Six identifying bytes, then a little-endian TIFF header: II, 42 and an IFD0 offset of 8.
const Bytes kExifHeader{'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0};

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Where the TIFF header was found, or -1.
long tiffPosition(const Bytes& stream) {
  // The found view points into the stream itself, so subtracting the two addresses gives the
  // position.
  ExifLocation found{};
  if (!findExifTiff(ByteView{stream.data(), stream.size()}, found)) return -1;
  return static_cast<long>(found.tiff.data - stream.data());
}

TEST(ExifLocator, StreamsAndWhereTheTiffHeaderIs) {
  const Bytes soi{0xFF, 0xD8};
  const Bytes eoi{0xFF, 0xD9};
  const Bytes app1 = segment(0xE1, kExifHeader);
  const Bytes app0 = segment(0xE0, Bytes(14, 'J'));
  struct Case {
    const char* what;
    Bytes stream;
    long position;
  };
  // A header right after SOI lies at 12: 2 bytes of SOI, 2 of marker, 2 of length and 6 of
  // identifier. The APP0 adds 2 + 2 + 14 = 18, giving 30. A length counts its own two bytes, so 0
  // moves on by the marker alone: from 2 to 4, where a length of 2 leads to 8, and 8 + 4 + 6 = 18.
  // That APP1 states a length of 0 and is accepted all the same.
  const Case cases[] = {
      {"APP1 right after SOI", concat({soi, app1, eoi}), 12},
      {"APP0 stepped over by its length", concat({soi, app0, app1, eoi}), 30},
      {"any pair of bytes is a marker with a length", concat({soi, {0x12, 0x34, 0, 2}, app1}), 16},
      {"not SOI", concat({{0xFF, 0xD9}, app1}), -1},
      {"SOI then EOI", concat({soi, eoi, app1}), -1},
      {"EOI before any APP1", concat({soi, app0, eoi, app1}), -1},
      {"first APP1 not Exif, later one is", concat({soi, segment(0xE1, Bytes(20, 'x')), app1}), -1},
      {"Exif without two zero bytes",
       concat({soi, segment(0xE1, {'E', 'x', 'i', 'f', 0, 1, 'I', 'I', 42, 0, 8, 0, 0, 0})}), -1},
      {"byte order neither II nor MM",
       concat({soi, segment(0xE1, {'E', 'x', 'i', 'f', 0, 0, 'I', 'M', 42, 0, 8, 0, 0, 0})}), -1},
      {"42 in the other byte order",
       concat({soi, segment(0xE1, {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 0, 42, 8, 0, 0, 0})}), -1},
      {"big-endian header",
       concat({soi, segment(0xE1, {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8})}), 12},
      {"segment reaching past the data", concat({soi, {0xFF, 0xE0, 0x10, 0x00}, app1}), -1},
      {"segment ending exactly at the data's end", concat({soi, {0xFF, 0xE0, 0x00, 0x02}}), -1},
      {"length field cut by the end", concat({soi, {0xFF, 0xE0, 0x00}}), -1},
      {"APP1 headers cut by the end",
       concat({soi, {0xFF, 0xE1, 0, 16, 'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0}}), -1},
      {"a length of 0 moves on by two bytes",
       concat({soi, {0x12, 0x34, 0x00, 0x00, 0x00, 0x02}, {0xFF, 0xE1, 0, 0}, kExifHeader}), 18},
  };
  for (const Case& c : cases) EXPECT_EQ(tiffPosition(c.stream), c.position) << c.what;
}

TEST(ExifLocator, ByteOrderAndIfd0OffsetAreRead) {
  const Bytes stream =
      concat({{0xFF, 0xD8},
              segment(0xE1, {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0x01, 0x02, 0x03, 0x04})});
  ExifLocation found{};
  ASSERT_TRUE(findExifTiff(ByteView{stream.data(), stream.size()}, found));
  EXPECT_TRUE(found.bigEndian);
  // Four different bytes expose a wrong byte order, which would give 0x04030201. The offset lies
  // far outside the stream and is still reported, so whoever uses it has to check its range.
  EXPECT_EQ(found.ifd0Offset, 0x01020304u);
  // The stream has 20 bytes and the header starts at 12, which leaves 8.
  EXPECT_EQ(found.tiff.size, 8u);
}

}  // namespace
}  // namespace exifac::test
