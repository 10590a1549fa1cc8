// The result record handed to the host, and the only operations that fill and free it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "exifac.h"

struct Att {
  char* name;     // never null, never empty
  char* catPath;  // null when none was given or its copy found no memory
};

// The arrays grow with room to spare, so that a record of n attributes and lines costs a few
// allocations beyond its texts rather than one per addition.
struct AC {
  std::uint32_t attNum;       // entries in use in atts
  std::uint32_t attCapacity;  // entries allocated in atts
  Att* atts;                  // null while nothing was allocated
  char* comment;              // lines joined by CR LF; null while no line was appended
  std::size_t commentLength;
  std::size_t commentCapacity;  // bytes allocated in comment, its zero included
  std::size_t heldBytes;        // of texts and entries added, within kMaxRecordBytes
};

namespace exifac {

// The most that one record may hold, far above what any real file gives. Without it a file of
// many entries that all point at one long text would multiply that text into the host's memory;
// an addition past it is dropped as if memory had run out.
constexpr std::size_t kMaxRecordBytes = std::size_t{1} << 20;

// Both copy what they are given and drop the one addition when memory or the budget runs out.
void acAddAtt(AC& ac, const char* name, const char* catPath);
void acAppendComment(AC& ac, const char* line);
void acFree(AC* ac);

}  // namespace exifac
