#include "plugin/ac_record.h"

#include <cstdint>
#include <cstring>

#include "plugin/heap.h"

namespace exifac {
namespace {

bool fitsBudget(const AC& ac, std::size_t bytes) {
  return bytes <= kMaxRecordBytes - ac.heldBytes;
}

// A heap copy of `text` (length known) with its zero byte, or null when memory or the budget runs
// out.
char* copyText(AC& ac, const char* text, std::size_t length) {
  if (!fitsBudget(ac, length + 1)) return nullptr;
  auto* copy = static_cast<char*>(heapAlloc(length + 1));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, text, length + 1);
  ac.heldBytes += length + 1;
  return copy;
}

// Frees a copy that no entry took, and gives its bytes back to the budget.
void dropText(AC& ac, char* text) {
  if (text == nullptr) return;
  ac.heldBytes -= std::strlen(text) + 1;
  heapFree(text);
}

// The first allocations hold a usual camera file's record: sixteen attributes, ten or so lines.
constexpr std::uint32_t kFirstAtts = 16;
constexpr std::size_t kFirstComment = 512;

// Room for one more entry; false when memory runs out, leaving the array as it was.
bool reserveAtt(AC& ac) {
  if (ac.attNum < ac.attCapacity) return true;
  const std::uint32_t capacity = ac.attCapacity == 0 ? kFirstAtts : ac.attCapacity * 2;
  auto* atts = static_cast<Att*>(heapResize(ac.atts, std::size_t{capacity} * sizeof(Att)));
  if (atts == nullptr) return false;
  ac.atts = atts;
  ac.attCapacity = capacity;
  return true;
}

// Room for a comment of `length` bytes and its zero; false when memory runs out, leaving the
// comment as it was.
bool reserveComment(AC& ac, std::size_t length) {
  if (length < ac.commentCapacity) return true;
  std::size_t capacity = ac.commentCapacity == 0 ? kFirstComment : ac.commentCapacity;
  while (capacity <= length && capacity <= SIZE_MAX / 2) capacity *= 2;
  if (capacity <= length) capacity = length + 1;
  auto* comment = static_cast<char*>(heapResize(ac.comment, capacity));
  if (comment == nullptr) return false;
  ac.comment = comment;
  ac.commentCapacity = capacity;
  return true;
}

}  // namespace

void acAddAtt(AC& ac, const char* name, const char* catPath) {
  const std::size_t nameLength = std::strlen(name);
  if (nameLength == 0) return;
  char* nameCopy = copyText(ac, name, nameLength);
  if (nameCopy == nullptr) return;
  char* pathCopy = nullptr;
  if (catPath != nullptr && catPath[0] != '\0') {
    pathCopy = copyText(ac, catPath, std::strlen(catPath));
  }
  if (!fitsBudget(ac, sizeof(Att)) || !reserveAtt(ac)) {
    dropText(ac, nameCopy);
    dropText(ac, pathCopy);
    return;
  }
  ac.heldBytes += sizeof(Att);
  ac.atts[ac.attNum] = Att{nameCopy, pathCopy};
  ++ac.attNum;
}

void acAppendComment(AC& ac, const char* line) {
  if (line == nullptr || line[0] == '\0') return;
  const std::size_t lineLength = std::strlen(line);
  const std::size_t separator = ac.comment == nullptr ? 0 : 2;
  const std::size_t length = ac.commentLength + separator + lineLength;
  if (!fitsBudget(ac, separator + lineLength) || !reserveComment(ac, length)) return;
  ac.heldBytes += separator + lineLength;
  char* end = ac.comment + ac.commentLength;
  if (separator != 0) {
    end[0] = '\r';
    end[1] = '\n';
  }
  std::memcpy(end + separator, line, lineLength + 1);
  ac.commentLength = length;
}

void acFree(AC* ac) {
  if (ac->atts != nullptr) {
    for (std::uint32_t i = 0; i < ac->attNum; ++i) {
      heapFree(ac->atts[i].name);
      heapFree(ac->atts[i].catPath);
    }
    heapFree(ac->atts);
  }
  heapFree(ac->comment);
  heapFree(ac);
}

}  // namespace exifac
