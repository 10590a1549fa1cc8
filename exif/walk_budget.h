// What the one walk of a request has spent of the request's limits on directories and entries.
#pragma once

#include <cstddef>
#include <cstdint>

#include "record/request_limits.h"

namespace exifac {

struct WalkLog {
  std::uint32_t directories[kMaxDirectories];
  std::size_t directoryCount = 0;
  std::uint32_t entriesLeft = kMaxEntries;

  // False when the directory was entered before or the log is full.
  bool enter(std::uint32_t offset);
};

}  // namespace exifac
