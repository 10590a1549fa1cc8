// A file as the catalogue holds it, and a file that an index is to read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace host::catalogue {

// What `stat` tells of a file; a file whose size, times and inode are as stored is not read.
struct FileStat {
  std::int64_t size = 0;
  std::int64_t mtimeNs = 0;
  std::int64_t ctimeNs = 0;
  std::int64_t device = 0;
  std::int64_t inode = 0;
  bool regular = false;  // so that reading it need not look at it again
};

// The states of a file's row.
enum FileState : std::int64_t { kReadWithoutRecord = 0, kReadWithRecord = 1, kNotRead = 2 };

// A file as the catalogue holds it.
struct StoredRow {
  std::int64_t id = 0;
  std::int64_t state = kNotRead;
  std::int64_t plugin = 0;
  FileStat stat;
  std::vector<std::int64_t> attributes;
};

struct Reading {
  std::string path;
  std::string folder;
  std::string name;
  FileStat stat;
  std::optional<StoredRow> previous;  // the row it replaces
};

}  // namespace host::catalogue
