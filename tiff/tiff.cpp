/*
 * Decodes directory entries and finds texts in a view, whether its bytes lie in memory or come
 * through the window cache. takeText wraps ByteView::textAt and charges what was scanned to a
 * counter that Tiff only points to, so earlier texts leave less for later ones.
 */
#include "tiff/tiff.h"

#include <algorithm>
#include <cstring>

namespace exifac {

const std::uint8_t* ByteView::windowBytesFrom(std::uint64_t offset, std::uint64_t atLeast,
                                              std::uint64_t& count) const {
  const std::uint64_t position = origin + offset;
  // A window may hold bytes beyond this view's end, so the outer min keeps the count inside the
  // view.
  count = std::min(count, window->reach(position, std::min(atLeast, count)));
  return count == 0 ? nullptr : window->lastAt(position);
}

const char* ByteView::textAt(std::uint64_t offset, std::uint64_t limit, std::size_t& length) const {
  if (offset > size) return nullptr;
  const std::uint64_t wanted = std::min(limit, size - offset);
  if (window != nullptr) {
    return reinterpret_cast<const char*>(window->textAt(origin + offset, wanted, length));
  }
  const std::uint8_t* start = data + offset;
  // An empty view may have null data, which memchr must not be given.
  if (start == nullptr) return nullptr;
  length = static_cast<std::size_t>(wanted);
  if (const void* zero = std::memchr(start, 0, length)) {
    length = static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - start);
  }
  return reinterpret_cast<const char*>(start);
}

void readIfdEntry(IfdEntry& entry, const std::uint8_t* p, bool bigEndian) {
  entry.tag = readU16(p, bigEndian);
  entry.type = readU16(p + 2, bigEndian);
  entry.count = readU32(p + 4, bigEndian);
  std::memcpy(entry.rawValue, p + 8, 4);
  entry.value = readU32(p + 8, bigEndian);
}

const char* takeText(const Tiff& tiff, std::uint64_t offset, std::uint64_t limit,
                     std::size_t& length) {
  std::size_t& left = *tiff.textBytesLeft;
  const char* text = tiff.bytes.textAt(offset, std::min<std::uint64_t>(limit, left), length);
  if (text == nullptr) return nullptr;
  // textAt reads up to its limit, or to the end of the data when that comes first.
  const std::uint64_t wanted = std::min<std::uint64_t>(limit, tiff.bytes.size - offset);
  const std::size_t scanned = static_cast<std::size_t>(std::min<std::uint64_t>(wanted, left));
  // No zero came before the budget ran out: with 1000 left and 5000 wanted, length and scanned are
  // both 1000.
  if (length == scanned && scanned < wanted) {
    left = 0;
    return nullptr;
  }
  // The zero byte is paid for too: "abc" costs 4, but a text cut at limit 1000 costs 1000.
  left -= std::min(length + 1, scanned);
  return text;
}

}  // namespace exifac
