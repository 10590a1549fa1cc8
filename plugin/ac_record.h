// The result record handed to the host, and the only operations that fill and free it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "exifac.h"

struct Att {
  char* name;     // never null, never empty
  char* catPath;  // null when none was given or its copy found no memory
};

struct AC {
  std::uint32_t attNum;  // entries in atts
  Att* atts;             // exactly attNum entries; null while attNum is 0
  char* comment;         // lines joined by CR LF; null while no line was appended
  std::size_t commentLength;
  std::size_t heldBytes;  // heap held by the texts and the array, within kMaxRecordBytes
};

namespace exifac {

// The most heap that one record may hold, far above what any real file gives. Without it a file
// of many entries that all point at one long text would multiply that text into the host's
// memory; an addition past it is dropped as if memory had run out.
constexpr std::size_t kMaxRecordBytes = std::size_t{1} << 20;

// Both copy what they are given and drop the one addition when memory runs out.
void acAddAtt(AC& ac, const char* name, const char* catPath);
void acAppendComment(AC& ac, const char* line);
void acFree(AC* ac);

}  // namespace exifac
