// What an index is to do, as the look at the folders found it: the files to read in the order
// the tool lists them, the files and folders to remove, the roots held back with all that belongs
// to them, and the problems, each reported.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "planned_reads.h"
#include "reading.h"

namespace host::catalogue {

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
  PlannedReads reads;  // in the order the tool lists files
  std::size_t unchanged = 0;
  std::vector<std::string> problems;  // "PATH: what", each reported; the run exits 1
};

}  // namespace host::catalogue
