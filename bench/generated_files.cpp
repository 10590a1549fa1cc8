/*
 * Builds benchmark samples in memory and stores each through writeSample. A full walk first fixes
 * how many entries each directory gets, which gives the offset of the shared text, and only then
 * writes the bytes, because every entry but the Exif pointer has to name that offset.
 */
#include "bench/generated_files.h"

#include <vector>

#include "tests/support/exif_fixture.h"
#include "tests/support/tags.h"

namespace exifac::bench {
namespace {

using test::Bytes;
using test::kAscii;
using test::kExifIfdPointer;
using test::kLong;
using test::kModel;
using test::putEntry;
using test::putU16;
using test::putU32;

constexpr std::size_t kDirectories = 256;
constexpr std::size_t kEntries = 65536;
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
  // The remainder would go one entry each to the first directories. For kModel this gives 65536 /
  // 256 = 256 entries each; for another tag, IFD0 takes one entry and the other 255 directories
  // get 65535 / 255 = 257 each.
  for (std::size_t d = 0; d < chained; ++d) sizes.push_back(left / chained + (d < left % chained));
  std::size_t textOffset = 8;
  for (std::size_t n : sizes) textOffset += directoryBytes(n);

  Bytes tiff{'I', 'I', 42, 0};
  putU32(tiff, 8, false);
  for (std::size_t d = 0; d < sizes.size(); ++d) {
    const std::size_t next = tiff.size() + directoryBytes(sizes[d]);
    const bool exifPointer = !inIfd0 && d == 0;
    putU16(tiff, static_cast<std::uint16_t>(sizes[d]), false);
    for (std::size_t e = 0; e < sizes[d]; ++e) {
      if (exifPointer) {
        putEntry(tiff, kExifIfdPointer, kLong, 1, static_cast<std::uint32_t>(next), false);
      } else {
        putEntry(tiff, tag, kAscii, static_cast<std::uint32_t>(textLength),
                 static_cast<std::uint32_t>(textOffset), false);
      }
    }
    // IFD0's own chain ends at once when it holds the Exif pointer, so the other directories are
    // reached through that pointer alone.
    putU32(tiff, exifPointer || d + 1 == sizes.size() ? 0 : static_cast<std::uint32_t>(next),
           false);
  }
  // textLength counts the closing zero, so it must be at least 1.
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
  return writeSample(path, test::jpegWithApp1(test::exifPayload(tiff)));
}

}  // namespace exifac::bench
