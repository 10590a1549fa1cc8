// The directory walkers: IFD0 with its chain, and the Exif IFD with its chain, each dispatching
// the entries whose tags it knows to their handlers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "record/ac_record.h"
#include "record/request_limits.h"
#include "tiff/tiff.h"

namespace exifac {

// What the one walk of a request has spent of the request's limits: directories, entries and
// bytes of texts.
struct WalkLog {
  std::uint32_t directories[kMaxDirectories];
  std::size_t directoryCount = 0;
  std::uint32_t entriesLeft = kMaxEntries;
  std::size_t textBytesLeft = kMaxTextBytes;

  // False when the directory was entered before or the log is full.
  bool enter(std::uint32_t offset);
  // False when the budget of entries is spent.
  bool takeEntry() {
    if (entriesLeft == 0) return false;
    --entriesLeft;
    return true;
  }
};

void walkIfd0(AC& ac, const Tiff& tiff, std::uint32_t offset, bool bigEndian);
void walkExifIfd(AC& ac, const Tiff& tiff, std::uint32_t offset, bool bigEndian);

}  // namespace exifac
