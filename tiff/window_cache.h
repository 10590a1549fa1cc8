// The parts of a byte source that one request holds: a few windows on the heap, each read again
// wherever the walk goes. A walk reads a directory in one place and the values of its entries in
// others, so each of those keeps a window of its own. A pointer into the cache stays valid until
// the next read through it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "record/request_limits.h"
#include "tiff/byte_source.h"

namespace exifac {

struct Window {
  std::uint8_t* buffer = nullptr;
  std::size_t capacity = 0;
  std::uint64_t start = 0;  // the source's offset of buffer[0]
  std::size_t held = 0;     // bytes read into buffer
  std::size_t run = 0;      // bytes of the last read, doubled while reads follow on
  std::uint64_t used = 0;   // when it was last read from, for choosing one to read again

  bool holds(std::uint64_t position, std::uint64_t length) const {
    const std::uint64_t into = position - start;
    return position >= start && into <= held && length <= held - into;
  }
};

struct WindowCache {
  ByteSource source{};
  Window windows[kWindows];
  std::size_t last = 0;            // the window read from last
  std::uint64_t end = UINT64_MAX;  // where a read found the source's end, if one did
  bool outOfMemory = false;        // a window found no memory: the bytes read are not all there
  std::uint64_t clock = 0;

  // The `length` bytes at `position`, or null when the source does not hold them all.
  const std::uint8_t* at(std::uint64_t position, std::uint64_t length) {
    const Window& recent = windows[last];
    if (recent.holds(position, length)) return recent.buffer + (position - recent.start);
    return find(position, length);
  }
  // The bytes at `position` up to `length` of them, as many as the source holds, with their count
  // in `got`; no more than are needed to find the first zero byte among them.
  const std::uint8_t* textAt(std::uint64_t position, std::uint64_t length, std::size_t& got);

  // Makes the last window one that holds the bytes from `position` on, `length` of them or as
  // many as the source holds; the count of bytes that it holds from there, which may be more.
  std::uint64_t reach(std::uint64_t position, std::uint64_t length);
  // The bytes at `position` in the last window; valid when reach gave more than none.
  const std::uint8_t* lastAt(std::uint64_t position) const {
    return windows[last].buffer + (position - windows[last].start);
  }
  const std::uint8_t* find(std::uint64_t position, std::uint64_t length) {
    return reach(position, length) >= length ? lastAt(position) : nullptr;
  }
  // Makes the last window one that begins at or before `position`: one that holds it, one that the
  // position follows on, or the one least recently used, read again. The count of bytes held from
  // `position` on.
  std::uint64_t load(std::uint64_t position, std::uint64_t length);
};

// Reads the first `headLength` bytes of `source` into the first window; false when there is no
// memory for it.
bool openWindowCache(WindowCache& cache, ByteSource source, std::size_t headLength);
void closeWindowCache(WindowCache& cache);

}  // namespace exifac
