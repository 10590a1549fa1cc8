// The result record handed to the host, and the only operations that make, fill and free it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "exifac.h"
#include "record/request_limits.h"

struct Att {
  char* name;     // never null, never empty
  char* catPath;  // null when none was given or its copy found no memory
};
static_assert(sizeof(Att) <= exifac::kRecordBytesPerAttribute,
              "the record's budget counts no less than an entry takes");

namespace exifac {
struct TextBlock;
}

// The record owns its texts in blocks. Its own allocation has room for the entries and the comment
// of a usual camera file, and one block holds that file's texts, so that such a record costs two
// allocations. What outgrows that room moves to, or continues in, blocks of its own.
struct AC {
  std::uint32_t attNum;       // entries in use in atts
  std::uint32_t attCapacity;  // entries that atts has room for
  Att* atts;                  // null while nothing was added
  char* comment;              // lines joined by CR LF; null while no line was appended
  std::size_t commentLength;
  std::size_t commentCapacity;  // bytes that comment has room for, its zero included
  std::size_t heldBytes;        // of texts and entries added, within kMaxRecordBytes
  exifac::TextBlock* blocks;    // the blocks of texts, newest first; null while there is no text
  char* room;                   // where the next text goes in the newest block
  std::size_t roomLeft;
};

namespace exifac {

// A new empty record, or null when there is no memory for it.
AC* acNew();
// Both copy what they are given and drop the one addition when memory or the budget runs out.
void acAddAtt(AC& ac, const char* name, const char* catPath);
void acAppendComment(AC& ac, const char* line);
// The same, for a name or line whose length the caller knows already: its first `length` bytes,
// which need no zero byte after them.
void acAddAtt(AC& ac, const char* name, std::size_t nameLength, const char* catPath);
void acAppendComment(AC& ac, const char* line, std::size_t lineLength);
void acFree(AC* ac);

}  // namespace exifac
