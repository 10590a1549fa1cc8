#include "record/ac_record.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "record/heap.h"

namespace exifac {

// A block of texts that outgrew the record's own room; its bytes follow it.
struct TextBlock {
  TextBlock* next;
};

namespace {

// A usual camera file's record takes two allocations: the record's own, with room for sixteen
// entries and their lines in the comment, and one block for the texts of the entries (some forty
// bytes each). Both stay within the 1 KiB that glibc serves from its per-thread cache, where a
// larger block costs some 300 instructions more to take and give back.
constexpr std::uint32_t kFirstAtts = 16;
constexpr std::size_t kFirstComment = 640;
// A block's allocation, its link included; a longer text gets a block of its own length.
constexpr std::size_t kTextBlockAllocation = 1024;

struct FirstAllocation {
  AC record;  // first, so that a record and its allocation share their address
  Att atts[kFirstAtts];
  char comment[kFirstComment];
};

FirstAllocation& firstOf(AC& ac) {
  return *reinterpret_cast<FirstAllocation*>(&ac);
}

bool fitsBudget(const AC& ac, std::size_t bytes) {
  return bytes <= kMaxRecordBytes - ac.heldBytes;
}

// Room for `bytes` of text in the newest block, or in a new one; null when memory runs out. A
// new record has no block yet.
char* takeRoom(AC& ac, std::size_t bytes) {
  if (bytes > ac.roomLeft) {
    const std::size_t length = std::max(kTextBlockAllocation - sizeof(TextBlock), bytes);
    auto* block = static_cast<TextBlock*>(heapAlloc(sizeof(TextBlock) + length));
    if (block == nullptr) return nullptr;
    block->next = ac.blocks;
    ac.blocks = block;
    ac.room = reinterpret_cast<char*>(block + 1);
    ac.roomLeft = length;
  }
  char* taken = ac.room;
  ac.room += bytes;
  ac.roomLeft -= bytes;
  return taken;
}

// A copy of the first `length` bytes of `text`, ended by a zero byte of its own; null when memory
// runs out.
char* copyText(AC& ac, const char* text, std::size_t length) {
  char* copy = takeRoom(ac, length + 1);
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, text, length);
  copy[length] = '\0';
  ac.heldBytes += length + 1;
  return copy;
}

// Moves `bytes` at `block` (null when there are none) to a new heap block of `capacity` bytes,
// freeing the old one unless it lies in the record's own allocation. Null when memory runs out; the
// old block is kept then.
void* moveToLarger(void* block, std::size_t bytes, std::size_t capacity, const void* first) {
  void* larger = heapAlloc(capacity);
  if (larger == nullptr) return nullptr;
  if (bytes != 0) std::memcpy(larger, block, bytes);
  if (block != first) heapFree(block);
  return larger;
}

// Room for one more entry; false when memory runs out, leaving the entries as they were.
bool reserveAtt(AC& ac) {
  if (ac.atts == nullptr || ac.attNum < ac.attCapacity) return true;
  const std::uint32_t capacity = ac.attCapacity * 2;
  void* atts =
      moveToLarger(ac.atts, ac.attNum * sizeof(Att), capacity * sizeof(Att), firstOf(ac).atts);
  if (atts == nullptr) return false;
  ac.atts = static_cast<Att*>(atts);
  ac.attCapacity = capacity;
  return true;
}

// Room for a comment of `length` bytes and its zero; false when memory runs out, leaving the
// comment as it was.
bool reserveComment(AC& ac, std::size_t length) {
  if (length < ac.commentCapacity) return true;
  FirstAllocation& first = firstOf(ac);
  if (ac.comment == nullptr && length < kFirstComment) {
    ac.comment = first.comment;
    ac.commentCapacity = kFirstComment;
    return true;
  }
  std::size_t capacity = std::max(ac.commentCapacity, kFirstComment);
  while (capacity <= length && capacity <= SIZE_MAX / 2) capacity *= 2;
  if (capacity <= length) capacity = length + 1;
  const std::size_t kept = ac.comment == nullptr ? 0 : ac.commentLength + 1;
  void* comment = moveToLarger(ac.comment, kept, capacity, first.comment);
  if (comment == nullptr) return false;
  ac.comment = static_cast<char*>(comment);
  ac.commentCapacity = capacity;
  return true;
}

}  // namespace

AC* acNew() {
  auto* first = static_cast<FirstAllocation*>(heapAlloc(sizeof(FirstAllocation)));
  if (first == nullptr) return nullptr;
  first->record = AC{};
  return &first->record;
}

void acAddAtt(AC& ac, const char* name, const char* catPath) {
  acAddAtt(ac, name, std::strlen(name), catPath);
}

void acAddAtt(AC& ac, const char* name, std::size_t nameLength, const char* catPath) {
  if (nameLength == 0) return;
  // The budget takes the path only after the name, and the entry only after both.
  std::size_t bytes = nameLength + 1;
  if (!fitsBudget(ac, bytes)) return;
  const std::size_t pathLength = catPath == nullptr ? 0 : std::strlen(catPath);
  const bool withPath = pathLength != 0 && fitsBudget(ac, bytes + pathLength + 1);
  if (withPath) bytes += pathLength + 1;
  if (!fitsBudget(ac, bytes + kRecordBytesPerAttribute) || !reserveAtt(ac)) return;
  char* nameCopy = copyText(ac, name, nameLength);
  if (nameCopy == nullptr) return;
  char* pathCopy = withPath ? copyText(ac, catPath, pathLength) : nullptr;
  if (ac.atts == nullptr) {
    ac.atts = firstOf(ac).atts;
    ac.attCapacity = kFirstAtts;
  }
  ac.heldBytes += kRecordBytesPerAttribute;
  ac.atts[ac.attNum] = Att{nameCopy, pathCopy};
  ++ac.attNum;
}

void acAppendComment(AC& ac, const char* line) {
  if (line != nullptr) acAppendComment(ac, line, std::strlen(line));
}

void acAppendComment(AC& ac, const char* line, std::size_t lineLength) {
  if (lineLength == 0) return;
  const std::size_t separator = ac.comment == nullptr ? 0 : 2;
  const std::size_t length = ac.commentLength + separator + lineLength;
  if (!fitsBudget(ac, separator + lineLength) || !reserveComment(ac, length)) return;
  ac.heldBytes += separator + lineLength;
  char* end = ac.comment + ac.commentLength;
  if (separator != 0) {
    end[0] = '\r';
    end[1] = '\n';
  }
  std::memcpy(end + separator, line, lineLength);
  end[separator + lineLength] = '\0';
  ac.commentLength = length;
}

void acFree(AC* ac) {
  const FirstAllocation& first = firstOf(*ac);
  if (ac->atts != first.atts) heapFree(ac->atts);
  if (ac->comment != first.comment) heapFree(ac->comment);
  for (TextBlock* block = ac->blocks; block != nullptr;) {
    TextBlock* next = block->next;
    heapFree(block);
    block = next;
  }
  heapFree(ac);
}

}  // namespace exifac
