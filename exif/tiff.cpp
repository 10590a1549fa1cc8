/*
 * Reads texts and directory entries from a view that may hold only the head of the data, noting in
 * shortOfData when the bytes wanted lie beyond that head.
 */
#include "exif/tiff.h"

#include <algorithm>
#include <cstring>

namespace exifac {

void ByteView::markShort(std::uint64_t offset, std::uint64_t length) const {
  const std::uint64_t reach = size + beyond;
  // With size 100 and beyond 50, offset 120 allows a length up to 30; subtracting avoids a sum
  // that could overflow.
  if (offset <= reach && length <= reach - offset) *shortOfData = true;
}

const char* ByteView::textAt(std::uint64_t offset, std::uint64_t limit, std::size_t& length) const {
  const std::uint8_t* start = at(offset, 0);
  if (start == nullptr) return nullptr;
  const std::uint64_t here = size - offset;
  length = static_cast<std::size_t>(std::min(limit, here));
  if (const void* zero = std::memchr(start, 0, length)) {
    length = static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - start);
  } else if (length < limit && beyond != 0) {
    *shortOfData = true;  // the text runs on past the head
  }
  return reinterpret_cast<const char*>(start);
}

bool readIfdEntry(IfdEntry& entry, const Tiff& tiff, std::uint64_t offset, bool bigEndian) {
  const std::uint8_t* p = tiff.bytes.at(offset, 12);
  if (p == nullptr) return false;
  entry.tag = readU16(p, bigEndian);
  entry.type = readU16(p + 2, bigEndian);
  entry.count = readU32(p + 4, bigEndian);
  // These four bytes stay in file order, while value is the same four decoded by bigEndian.
  std::memcpy(entry.rawValue, p + 8, 4);
  entry.value = readU32(p + 8, bigEndian);
  return true;
}

}  // namespace exifac
