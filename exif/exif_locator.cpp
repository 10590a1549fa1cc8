#include "exif/exif_locator.h"

#include <cstring>

namespace exifac {
namespace {

constexpr std::uint8_t kMarker = 0xFF;
constexpr std::uint8_t kStartOfImage = 0xD8;
constexpr std::uint8_t kApp1 = 0xE1;
constexpr std::uint8_t kEndOfImage = 0xD9;
constexpr std::uint16_t kTiffMagic = 42;

bool isMarker(const std::uint8_t* p, std::uint8_t code) {
  return p[0] == kMarker && p[1] == code;
}

// The count of zero bytes at the start of `bytes`, eight at a time.
std::uint64_t leadingZeros(const std::uint8_t* bytes, std::uint64_t count) {
  std::uint64_t n = 0;
  for (std::uint64_t word = 0; n + 8 <= count; n += 8) {
    std::memcpy(&word, bytes + n, 8);
    if (word != 0) break;
  }
  while (n < count && bytes[n] == 0) ++n;
  return n;
}

// The position of the first APP1 marker, stepping over every other segment by its length; false
// at the end of the image or of the data. Segment lengths are big-endian whatever the TIFF order.
// A long stream may hold millions of segments, so the steps run over the bytes held in one piece.
bool findFirstApp1(ByteView stream, std::uint64_t& position) {
  const std::uint8_t* start = stream.at(0, 2);
  if (start == nullptr || !isMarker(start, kStartOfImage)) return false;
  const std::uint8_t* held = nullptr;
  std::uint64_t heldFrom = 0;
  std::uint64_t heldCount = 0;
  for (std::uint64_t p = 2;;) {
    // A marker and its length, where the data has them.
    if (p - heldFrom + 4 > heldCount) {
      held = stream.bytesFrom(p, 4, heldCount);
      heldFrom = p;
    }
    if (held == nullptr || p - heldFrom + 2 > heldCount) return false;
    const std::uint8_t* marker = held + (p - heldFrom);
    if (isMarker(marker, kApp1)) {
      position = p;
      return true;
    }
    if (isMarker(marker, kEndOfImage) || p - heldFrom + 4 > heldCount) return false;
    // Zero bytes make empty segments two bytes apart (marker 00 00, length 0): a run of them is
    // stepped over at once, to the first position whose four bytes are not all zero.
    const std::uint64_t zeros = leadingZeros(marker, heldCount - (p - heldFrom));
    if (zeros >= 4) {
      p += (zeros - 2) & ~std::uint64_t{1};
      continue;
    }
    p += 2 + std::uint64_t{readU16(marker + 2, true)};
  }
}

// Byte order from "II" or "MM"; false for anything else.
bool readByteOrder(const std::uint8_t* p, bool& bigEndian) {
  if (p[0] != p[1] || (p[0] != 'I' && p[0] != 'M')) return false;
  bigEndian = p[0] == 'M';
  return true;
}

}  // namespace

bool findExifTiff(ByteView stream, ExifLocation& found) {
  std::uint64_t app1 = 0;
  if (!findFirstApp1(stream, app1)) return false;
  // Marker, length, "Exif\0\0" and the eight bytes of the TIFF header.
  const std::uint8_t* header = stream.at(app1, 18);
  if (header == nullptr || std::memcmp(header + 4, "Exif\0\0", 6) != 0) return false;
  const std::uint8_t* tiff = header + 10;
  bool bigEndian = false;
  if (!readByteOrder(tiff, bigEndian) || readU16(tiff + 2, bigEndian) != kTiffMagic) return false;
  found.tiff = stream.from(app1 + 10);
  found.bigEndian = bigEndian;
  found.ifd0Offset = readU32(tiff + 4, bigEndian);
  return true;
}

}  // namespace exifac
