// The order of exifac find's answer: by path (the order exifac -r lists files in), capture time,
// file name or size, reversed or not, and how many of the first files to give.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host::catalogue {

enum class SortKey { Path, Date, Name, Size };

struct FindOrder {
  SortKey key = SortKey::Path;
  bool reverse = false;
  std::size_t limit = 0;  // none: every file
};

// The key that --sort names, or none.
std::optional<SortKey> sortKeyNamed(std::string_view name);

// The keys' names, "date, path, name, size", for help and errors.
std::string sortKeyNames();

// What one file is sorted by: its path, and its capture time or size when the key asks.
struct SortedFile {
  std::string_view path;
  std::optional<std::string> taken;  // sortable text; none: the file has no date
  std::uint64_t size = 0;
};

// The order of `files`, which come in path order, as indexes into them: by the key, ties by path;
// files with no date last under date, reversed or not; the first `limit` only.
std::vector<std::size_t> sortedOrder(const std::vector<SortedFile>& files, const FindOrder& order);

}  // namespace host::catalogue
