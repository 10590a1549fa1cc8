// The files a benchmark runs over: each with its path and its bytes already in memory, so that
// memory-mode contenders never touch the disk and path-mode contenders find the page cache warm.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace exifac::bench {

struct Sample {
  std::string path;
  std::vector<std::uint8_t> bytes;  // the whole file; its length is the host's size
  std::uint32_t size() const { return static_cast<std::uint32_t>(bytes.size()); }
};

struct SampleSet {
  std::string name;
  std::vector<Sample> samples;
};

// Every regular file below `folder`, sorted by path.
std::vector<Sample> loadFolder(const std::filesystem::path& folder);

// The samples whose walk in path mode reads past their first `head` bytes.
std::vector<Sample> needingMoreThan(std::size_t head, const std::vector<Sample>& samples);

// Writes `bytes` to `path` and returns the sample for it.
Sample writeSample(const std::filesystem::path& path, std::vector<std::uint8_t> bytes);

}  // namespace exifac::bench
