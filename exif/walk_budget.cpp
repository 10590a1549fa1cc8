/*
 * Logs each directory offset entered and refuses repeats, so that a looping chain ends.
 */
#include "exif/walk_budget.h"

namespace exifac {

bool WalkLog::enter(std::uint32_t offset) {
  for (std::size_t i = 0; i < directoryCount; ++i) {
    if (directories[i] == offset) return false;
  }
  if (directoryCount == kMaxDirectories) return false;
  directories[directoryCount++] = offset;
  return true;
}

}  // namespace exifac
