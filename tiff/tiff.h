// The bounded view of the Exif data and the TIFF readers that every handler shares.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tiff/window_cache.h"

namespace exifac {

// A run of bytes that nothing may read past. Offsets are 64-bit so that no sum taken from the
// file can wrap, on 32-bit builds either.
//
// The bytes are in memory at `data`, or, in path mode, read on demand through `window` from the
// source's offset `origin` on. Either way a view answers every read alike; a pointer that it
// gives stays valid until its next read.
struct ByteView {
  const std::uint8_t* data = nullptr;
  std::uint64_t size = 0;
  WindowCache* window = nullptr;
  std::uint64_t origin = 0;

  // The `length` bytes at `offset`, or null when they do not all lie inside the view.
  const std::uint8_t* at(std::uint64_t offset, std::uint64_t length) const {
    if (offset > size || length > size - offset) return nullptr;
    if (window == nullptr) return data + offset;
    return window->at(origin + offset, length);
  }
  // The bytes from `offset` on that the view holds in one piece, at least `atLeast` of them where
  // the data has them, with their count; null when `offset` lies outside. For loops that step
  // through many small reads.
  const std::uint8_t* bytesFrom(std::uint64_t offset, std::uint64_t atLeast,
                                std::uint64_t& count) const {
    if (offset > size) return nullptr;
    count = size - offset;
    if (window == nullptr) return data + offset;
    return windowBytesFrom(offset, atLeast, count);
  }
  // bytesFrom for the bytes read on demand, `count` bytes lying in the view from `offset` on.
  const std::uint8_t* windowBytesFrom(std::uint64_t offset, std::uint64_t atLeast,
                                      std::uint64_t& count) const;
  // Everything from `offset` to the end, empty when `offset` lies outside.
  ByteView from(std::uint64_t offset) const {
    if (offset > size) return ByteView{};
    return ByteView{window == nullptr ? data + offset : nullptr, size - offset, window,
                    origin + offset};
  }
  // The text at `offset`: its bytes up to its first zero, at most `limit` of them, and never past
  // the end of the data; `length` receives their count. Null when `offset` lies outside.
  const char* textAt(std::uint64_t offset, std::uint64_t limit, std::size_t& length) const;
};

inline std::uint16_t readU16(const std::uint8_t* p, bool bigEndian) {
  return static_cast<std::uint16_t>(bigEndian ? (p[0] << 8) | p[1] : p[0] | (p[1] << 8));
}

inline std::uint32_t readU32(const std::uint8_t* p, bool bigEndian) {
  return bigEndian ? (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
                         (std::uint32_t{p[2]} << 8) | p[3]
                   : (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[2]} << 16) |
                         (std::uint32_t{p[1]} << 8) | p[0];
}

// One 12-byte directory entry, decoded.
struct IfdEntry {
  std::uint16_t tag;
  std::uint32_t type;
  std::uint32_t count;
  std::uint8_t rawValue[4];  // the value field as stored, never byte-swapped
  std::uint32_t value;       // the same bytes as a number in the file's byte order
};

// The walk's own record of what it visited; this floor only carries it to the walk's handlers.
struct WalkLog;

// The TIFF structure being read: its bytes, from the first byte of the header to the end of the
// data; the log of what the walk of this request has already visited; and what the request may
// still read of texts, within kMaxTextBytes.
struct Tiff {
  ByteView bytes;
  WalkLog* walked;
  std::size_t* textBytesLeft;
};

constexpr std::uint64_t kIfdEntryBytes = 12;

// Decodes the entry whose 12 bytes are at `p`.
void readIfdEntry(IfdEntry& entry, const std::uint8_t* p, bool bigEndian);

// The text at `offset` as ByteView::textAt finds it, its bytes taken from the request's budget of
// text bytes. Null, with nothing to add, when `offset` lies outside or the budget ends
// before the text does.
const char* takeText(const Tiff& tiff, std::uint64_t offset, std::uint64_t limit,
                     std::size_t& length);

}  // namespace exifac
