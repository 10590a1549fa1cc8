// The part of a byte source that one request holds: a single buffer on the heap, read again
// wherever the walk goes. A pointer into it stays valid until the next read through the window.
#pragma once

#include <cstddef>
#include <cstdint>

#include "exif/byte_source.h"

namespace exifac {

struct ByteWindow {
  ByteSource source{};
  std::uint8_t* buffer = nullptr;
  std::size_t capacity = 0;
  std::uint64_t start = 0;         // the source's offset of buffer[0]
  std::size_t held = 0;            // bytes read into buffer
  std::uint64_t end = UINT64_MAX;  // where a read found the source's end, if one did
  std::size_t run = 0;             // bytes of the last read, doubled while reads follow on

  // The `length` bytes at `position`, or null when the source does not hold them all.
  const std::uint8_t* at(std::uint64_t position, std::uint64_t length) {
    const std::uint64_t into = position - start;
    if (position >= start && into <= held && length <= held - into) return buffer + into;
    return load(position, length) >= length ? buffer + (position - start) : nullptr;
  }
  // The bytes at `position` up to `length` of them, as many as the source holds, with their count
  // in `got`; no more than are needed to find the first zero byte among them.
  const std::uint8_t* textAt(std::uint64_t position, std::uint64_t length, std::size_t& got);

  // Reads a window that begins at or before `position`; the count of bytes held from there.
  std::uint64_t load(std::uint64_t position, std::uint64_t length);
  // A buffer of `bytes`, its contents dropped; false when there is no memory for it.
  bool reserve(std::size_t bytes);
};

// Reads the first `headLength` bytes of `source`; false when there is no memory for them.
bool openByteWindow(ByteWindow& window, ByteSource source, std::size_t headLength);
void closeByteWindow(ByteWindow& window);

}  // namespace exifac
