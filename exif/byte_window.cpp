/*
 * Serves reads at any offset of a byte source from one heap buffer, which load refills and
 * replaces when it needs a larger one. openByteWindow must come first, as it gives the buffer that
 * load falls back on. Since load may change both buffer and start, textAt works out its pointer
 * only afterwards.
 */
#include "exif/byte_window.h"

#include <algorithm>
#include <cstring>

#include "plugin/heap.h"
#include "plugin/request_limits.h"

namespace exifac {
namespace {

// Windows begin on a page boundary, where the system's reads cost least.
constexpr std::uint64_t kPage = 4096;

}  // namespace

bool ByteWindow::reserve(std::size_t bytes) {
  auto* larger = static_cast<std::uint8_t*>(heapAlloc(bytes));
  if (larger == nullptr) return false;
  // The old buffer goes only once the new one exists, so a failed call leaves the window as it
  // was.
  heapFree(buffer);
  buffer = larger;
  capacity = bytes;
  held = 0;
  return true;
}

std::uint64_t ByteWindow::load(std::uint64_t position, std::uint64_t length) {
  if (position >= end) return 0;
  // A position inside the window or less than kWindowBytes past its end doubles the run, up to
  // kLongestRunBytes; a jump resets it.
  const bool followsOn = position >= start && position - start < std::uint64_t{held} + kWindowBytes;
  run = followsOn ? std::min(std::max(run * 2, kWindowBytes), kLongestRunBytes) : kWindowBytes;
  const std::uint64_t from = position & ~(kPage - 1);
  // Position 5000 with length 12 reads from 4096 and needs 904 + 12 = 916 bytes.
  const std::uint64_t need = position - from + length;
  auto want = static_cast<std::size_t>(
      std::min<std::uint64_t>(std::max<std::uint64_t>(run, need), kMaxHeldFileBytes));
  // Without memory for a larger window the one held serves as far as it reaches.
  if (want > capacity && !reserve(want)) want = capacity;
  held = source.read(source.context, from, buffer, want);
  start = from;
  // A short read marks the source's end, so later loads from there on return 0 without reading.
  if (held < want) end = from + held;
  return position - from < held ? held - (position - from) : 0;
}

const std::uint8_t* ByteWindow::textAt(std::uint64_t position, std::uint64_t length,
                                       std::size_t& got) {
  std::uint64_t span = std::min<std::uint64_t>(length, kWindowBytes);
  for (;;) {
    std::uint64_t have =
        position >= start && position - start <= held ? held - (position - start) : 0;
    if (have < span) have = load(position, span);
    got = 0;
    if (have == 0) return buffer;
    const std::uint8_t* text = buffer + (position - start);
    got = static_cast<std::size_t>(std::min(have, length));
    if (const void* zero = std::memchr(text, 0, got)) {
      got = static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - text);
      return text;
    }
    // The limit, or the source's end, comes before any zero byte.
    if (got == length || have < span) return text;
    // No zero byte so far: look again from the text's start over twice the span.
    span = std::min(length, span * 2);
  }
}

bool openByteWindow(ByteWindow& window, ByteSource source, std::size_t headLength) {
  window.source = source;
  if (!window.reserve(kWindowBytes)) return false;
  window.held = source.read(source.context, 0, window.buffer, headLength);
  window.start = 0;
  window.run = headLength;
  if (window.held < headLength) window.end = window.held;
  return true;
}

void closeByteWindow(ByteWindow& window) {
  heapFree(window.buffer);
  window = ByteWindow{};
}

}  // namespace exifac
