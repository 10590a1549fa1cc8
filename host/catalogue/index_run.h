// exifac index's run: the roots looked at, the files that are new or changed read through the
// plug-in into the catalogue, and what is gone removed, with its progress and summary on
// standard error.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/expected.h"
#include "core/plugin_loader.h"

namespace host::catalogue {

// Reads in flight beyond the cores pay on a cold disk, where each waits for the device
// (docs/performance.md); on warm files the extra threads cost little.
constexpr unsigned kDefaultJobs = 8;

struct IndexSettings {
  std::vector<std::string> paths;  // folders or files; none: every root the catalogue holds
  bool recursive = false;
  unsigned threads = kDefaultJobs;
  bool prune = false;
  bool quiet = false;    // no summary line
  bool verbose = false;  // a line for every batch committed
  std::size_t batch = 10000;
};

// Makes the folder of the catalogue at `path`, the default place, when there is no catalogue
// there yet.
Expected<void> makeDefaultPlace(const std::string& path);

// Indexes into the catalogue at `path`, under its lock: kAllRead when every file was read and
// no root held back, kSomeNotRead when not; the Error that stopped it otherwise.
Expected<int> runIndex(const std::string& path, const IndexSettings& settings,
                       const Plugin& plugin);

}  // namespace host::catalogue
