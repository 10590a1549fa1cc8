#include "tiff/window_cache.h"

#include <algorithm>
#include <cstring>

#include "record/heap.h"
#include "record/request_limits.h"

namespace exifac {
namespace {

// Windows begin on a page boundary, where the system's reads cost least.
constexpr std::uint64_t kPage = 4096;

// A buffer of `bytes` for `window`, its contents dropped; false when there is no memory for it.
bool reserve(Window& window, std::size_t bytes) {
  auto* larger = static_cast<std::uint8_t*>(heapAlloc(bytes));
  if (larger == nullptr) return false;
  heapFree(window.buffer);
  window.buffer = larger;
  window.capacity = bytes;
  window.held = 0;
  return true;
}

bool followsOn(const Window& window, std::uint64_t position) {
  return window.capacity != 0 && position >= window.start &&
         position - window.start < std::uint64_t{window.held} + kWindowBytes;
}

// The window to read `position` into: one that it follows on, else the one least recently used.
std::size_t choose(const WindowCache& cache, std::uint64_t position) {
  std::size_t chosen = 0;
  for (std::size_t i = 0; i < kWindows; ++i) {
    const Window& window = cache.windows[i];
    if (followsOn(window, position)) return i;
    if (window.used < cache.windows[chosen].used) chosen = i;
  }
  return chosen;
}

}  // namespace

std::uint64_t WindowCache::reach(std::uint64_t position, std::uint64_t length) {
  // Past where a read found the source's end there is nothing to ask for.
  if (position >= end) return 0;
  length = std::min(length, end - position);
  for (std::size_t i = 0; i < kWindows; ++i) {
    Window& window = windows[i];
    if (!window.holds(position, length)) continue;
    window.used = ++clock;
    last = i;
    return window.held - (position - window.start);
  }
  return load(position, length);
}

std::uint64_t WindowCache::load(std::uint64_t position, std::uint64_t length) {
  const std::size_t chosen = choose(*this, position);
  Window* window = &windows[chosen];
  window->run = followsOn(*window, position)
                    ? std::min(std::max(window->run * 2, kWindowBytes), kLongestRunBytes)
                    : kWindowBytes;
  const std::uint64_t from = position & ~(kPage - 1);
  const std::uint64_t need = position - from + length;
  // Callers ask for a few bytes, or for a text within the request's budget of text bytes.
  auto want = static_cast<std::size_t>(std::max<std::uint64_t>(window->run, need));
  // Without memory for a window the file can no longer be read as the walk needs it.
  if (want > window->capacity && !reserve(*window, want)) {
    outOfMemory = true;
    end = 0;
    return 0;
  }
  window->held = source.read(source.context, from, window->buffer, want);
  window->start = from;
  window->used = ++clock;
  last = chosen;
  if (window->held < want) end = from + window->held;
  return position - from < window->held ? window->held - (position - from) : 0;
}

const std::uint8_t* WindowCache::textAt(std::uint64_t position, std::uint64_t length,
                                        std::size_t& got) {
  // What a window holds already first; more only while no zero byte has come.
  for (std::uint64_t span = std::min<std::uint64_t>(length, 1);;) {
    const std::uint64_t have = reach(position, span);
    got = static_cast<std::size_t>(std::min(have, length));
    if (got == 0) return windows[last].buffer;
    const std::uint8_t* text = lastAt(position);
    if (const void* zero = std::memchr(text, 0, got)) {
      got = static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - text);
      return text;
    }
    // The limit, or the source's end, comes before any zero byte.
    if (got == length || have < span) return text;
    span = std::min(length, std::max<std::uint64_t>(have * 2, kWindowBytes));
  }
}

bool openWindowCache(WindowCache& cache, ByteSource source, std::size_t headLength) {
  cache.source = source;
  Window& head = cache.windows[0];
  if (!reserve(head, headLength)) return false;
  head.held = source.read(source.context, 0, head.buffer, headLength);
  head.run = headLength;
  head.used = ++cache.clock;
  if (head.held < headLength) cache.end = head.held;
  return true;
}

void closeWindowCache(WindowCache& cache) {
  for (Window& window : cache.windows) heapFree(window.buffer);
  cache = WindowCache{};  // holds no pointer into itself, so a fresh one replaces it whole
}

}  // namespace exifac
