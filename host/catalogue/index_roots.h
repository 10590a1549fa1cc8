// The roots of one index with what its walk found under each, and the step that ends the look:
// a root held back keeps everything that belongs to it, so the plan takes only what belongs to
// the roots found present (docs/catalogue.md, "Roots held back").
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "index_plan.h"

namespace host::catalogue {

enum class Verdict {
  Untouched,  // not looked at: nothing that belongs to it changes, nor its row
  Present,    // indexed as it is now
  Held,       // held back: its row records it, nothing that belongs to it changes
  Gone,       // missing, and --prune removes it with all that belongs to it
};

struct ScanRoot {
  std::string path;   // real path
  std::string named;  // as named, for messages
  bool recursive = false;
  bool walkRecursive = false;  // also when a recursive root above takes its sub-folders in
  std::optional<RootRow> stored;
  bool refreshed = false;
  std::int64_t device = 0;  // now
  Verdict verdict = Verdict::Untouched;
  std::string why;              // held back: why
  const char* prune = nullptr;  // held back: what --prune would do, if it does anything
  std::size_t held = 0;         // the catalogue's files that belong to it
  std::size_t found = 0;        // of them, those the walk found at their place
  std::size_t unchanged = 0;
  std::size_t reads = 0;  // the files the walk found to read
};

// An item of the plan with the root it belongs to (an index into Findings::roots).
template <typename T>
struct Owned {
  std::size_t owner;
  T item;
};

struct Removal {
  std::int64_t folder;
  StoredRow row;
};

struct FolderGone {
  std::int64_t id;
  std::string path;
};

struct Findings {
  std::vector<ScanRoot> roots;
  PlannedReads reads;  // each with its owner
  std::vector<Owned<FolderRow>> folders;
  std::vector<Owned<Removal>> removals;
  std::vector<Owned<FolderGone>> foldersGone;
  std::unordered_map<std::int64_t, std::size_t> filesIn;   // stored files, by folder id
  std::unordered_map<std::string, std::size_t> foldersIn;  // stored folders, by parent path
};

// Holds back each present root none of whose files the walk found (unless `prune`), names every
// held root among the plan's problems, and moves into `plan` what belongs to the present and
// gone roots. A folder goes only when all it held goes too.
void settle(Findings& findings, bool prune, IndexPlan& plan);

// Holds `root` back for `why`; `prune` says what --prune would do instead, if anything.
void holdBack(ScanRoot& root, std::string why, const char* prune);

}  // namespace host::catalogue
