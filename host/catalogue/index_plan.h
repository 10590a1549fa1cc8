// What an index is to do, as the look at the folders found it: the files to read in the order
// the tool lists them, the files and folders to remove, the roots held back with all that belongs
// to them, and the problems, each reported.
#pragma once

#include <cstddef>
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

struct FolderRow {
  std::string path;
  std::optional<std::string> parent;
  std::int64_t device = 0;
};

struct RootRow {
  std::string path;  // real path
  std::int64_t device = 0;
  bool recursive = false;
};

// A root that the index leaves as the catalogue holds it (docs/catalogue.md, "Roots held back").
struct HeldRoot {
  RootRow root;       // as stored, or as named when the catalogue holds no row of it yet
  std::string why;    // kept in the row for people who look
  std::size_t files;  // the catalogue's files that belong to it
};

struct IndexPlan {
  std::vector<RootRow> roots;  // refreshed and present, as they are now
  std::vector<HeldRoot> held;
  std::vector<std::string> rootsGone;  // missing roots that --prune removes
  std::vector<FolderRow> folders;      // every folder listed, parents first
  std::vector<StoredRow> removals;
  std::vector<std::int64_t> foldersGone;
  std::vector<Reading> reads;  // in the order the tool lists files
  std::size_t unchanged = 0;
  std::vector<std::string> problems;  // "PATH: what", each reported; the run exits 1
};

}  // namespace host::catalogue
