/*
 * Loads and writes the samples, and picks out those whose Exif walk leaves the head of the file.
 * That choice is made by running the plug-in's own walk over a window cache fed from memory, then
 * looking at which windows the cache ended up with.
 */
#include "bench/samples.h"

#include <algorithm>
#include <cstring>

#include "record/ac_record.h"
#include "request/build_ac.h"
#include "tests/support/files.h"
#include "tiff/window_cache.h"

namespace exifac::bench {

std::vector<Sample> loadFolder(const std::filesystem::path& folder) {
  std::vector<Sample> samples;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    samples.push_back({entry.path().string(), test::readFile(entry.path())});
  }
  // Directory iteration has no fixed order; sorting keeps the first sample, from which the
  // benchmark builds others, the same between runs.
  std::sort(samples.begin(), samples.end(),
            [](const Sample& a, const Sample& b) { return a.path < b.path; });
  return samples;
}

namespace {

std::size_t readFromMemory(const void* context, std::uint64_t offset, std::uint8_t* buffer,
                           std::size_t length) {
  const auto& bytes = *static_cast<const std::vector<std::uint8_t>*>(context);
  // Also keeps the subtraction below from wrapping.
  if (offset >= bytes.size()) return 0;
  const std::size_t n = std::min<std::size_t>(length, bytes.size() - offset);
  std::memcpy(buffer, bytes.data() + offset, n);
  return n;
}

// Whether path mode's walk reads anything past the first `head` bytes of `bytes`.
bool walksPast(std::size_t head, const std::vector<std::uint8_t>& bytes) {
  WindowCache cache;
  if (!openWindowCache(cache, ByteSource{readFromMemory, &bytes}, head)) return false;
  AC* ac = buildACFromBytes(ByteView{nullptr, bytes.size(), &cache, 0});
  if (ac != nullptr) acFree(ac);
  bool past = false;
  // Must run before the cache is closed. A window that starts anywhere but 0, or holds more than
  // `head` bytes, counts as a read past the head.
  for (const Window& window : cache.windows) past = past || window.start != 0 || window.held > head;
  closeWindowCache(cache);
  return past;
}

}  // namespace

std::vector<Sample> needingMoreThan(std::size_t head, const std::vector<Sample>& samples) {
  std::vector<Sample> out;
  for (const Sample& s : samples) {
    if (walksPast(head, s.bytes)) out.push_back(s);
  }
  return out;
}

Sample writeSample(const std::filesystem::path& path, std::vector<std::uint8_t> bytes) {
  test::writeFile(path, bytes);
  return {path.string(), std::move(bytes)};
}

}  // namespace exifac::bench
