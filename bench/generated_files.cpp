#include "bench/generated_files.h"

#include <vector>

namespace exifac::bench {
namespace {

constexpr std::size_t kDirectories = 256;
constexpr std::size_t kEntries = 65536;
constexpr std::uint16_t kModel = 272;
constexpr std::uint16_t kExifIfdPointer = 34665;
constexpr std::uint16_t kAscii = 2;
constexpr std::uint16_t kLong = 4;

using Bytes = std::vector<std::uint8_t>;

void putU16(Bytes& out, std::size_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void putU32(Bytes& out, std::size_t v) {
  putU16(out, v & 0xFFFF);
  putU16(out, (v >> 16) & 0xFFFF);
}

void putEntry(Bytes& out, std::uint16_t tag, std::uint16_t type, std::size_t count,
              std::size_t value) {
  putU16(out, tag);
  putU16(out, type);
  putU32(out, count);
  putU32(out, value);
}

std::size_t directoryBytes(std::size_t entries) {
  return 2 + 12 * entries + 4;
}

// Little-endian TIFF: the header, then the directories one after another, each chained to the
// next, then the shared text.
Bytes tiffWithFullWalk(std::uint16_t tag, std::size_t textLength) {
  const bool inIfd0 = tag == kModel;
  std::vector<std::size_t> sizes;
  if (!inIfd0) sizes.push_back(1);
  const std::size_t chained = inIfd0 ? kDirectories : kDirectories - 1;
  const std::size_t left = kEntries - (inIfd0 ? 0 : 1);
  for (std::size_t d = 0; d < chained; ++d) sizes.push_back(left / chained + (d < left % chained));
  std::size_t textOffset = 8;
  for (std::size_t n : sizes) textOffset += directoryBytes(n);

  Bytes tiff{'I', 'I', 42, 0};
  putU32(tiff, 8);
  for (std::size_t d = 0; d < sizes.size(); ++d) {
    const std::size_t next = tiff.size() + directoryBytes(sizes[d]);
    const bool exifPointer = !inIfd0 && d == 0;
    putU16(tiff, sizes[d]);
    for (std::size_t e = 0; e < sizes[d]; ++e) {
      if (exifPointer) {
        putEntry(tiff, kExifIfdPointer, kLong, 1, next);
      } else {
        putEntry(tiff, tag, kAscii, textLength, textOffset);
      }
    }
    putU32(tiff, exifPointer || d + 1 == sizes.size() ? 0 : next);
  }
  tiff.insert(tiff.end(), textLength - 1, '7');
  tiff.push_back(0);
  return tiff;
}

}  // namespace

Sample lengthened(const Sample& small, std::size_t length, const std::filesystem::path& path) {
  Bytes bytes = small.bytes;
  bytes.resize(length);
  return writeSample(path, std::move(bytes));
}

Sample fullWalk(std::uint16_t tag, std::size_t textLength, const std::filesystem::path& path) {
  const Bytes tiff = tiffWithFullWalk(tag, textLength);
  // The segment's length field cannot hold a block this long; the reader never reads it.
  Bytes jpeg{0xFF, 0xD8, 0xFF, 0xE1, 0xFF, 0xFF, 'E', 'x', 'i', 'f', 0, 0};
  jpeg.insert(jpeg.end(), tiff.begin(), tiff.end());
  jpeg.push_back(0xFF);
  jpeg.push_back(0xD9);
  return writeSample(path, std::move(jpeg));
}

}  // namespace exifac::bench
