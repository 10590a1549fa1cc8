// The look at the roots before an index reads anything: it lists the folders, compares what
// `stat` tells of each JPEG with the catalogue, and opens no file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/expected.h"
#include "index_plan.h"
#include "sqlite_db.h"

namespace host::catalogue {

struct RootRequest {
  std::string path;  // as named, or the stored real path
  bool recursive = false;
};

// The roots the catalogue holds, to refresh when an index names none.
Expected<std::vector<RootRequest>> storedRoots(Database& db);

struct ScanSettings {
  std::int64_t plugin = 0;  // files another plug-in read are read again
  bool prune = false;       // remove what the checks would hold back
  std::function<void(std::size_t seen)> progress;
};

// Walks the roots as the tool lists them, taking the files walkTakes takes (core/walk_rule.h) and
// each file named as a root. A file is removed only when the folder that held it was listed whole
// and it was not there, or was there but is no file the walk takes; a root that is missing, on
// another device than it was, or whose every file is gone removes nothing and is a problem,
// unless `prune`; so is a folder that cannot be listed. Fails as the catalogue's reads do.
Expected<IndexPlan> scanRoots(Database& db, const std::vector<RootRequest>& roots,
                              const ScanSettings& settings);

}  // namespace host::catalogue
