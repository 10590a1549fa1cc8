#include "plugin/ac_record.h"

#include <cstring>

#include "plugin/heap.h"

namespace exifac {
namespace {

bool fitsBudget(const AC& ac, std::size_t bytes) {
  return bytes <= kMaxRecordBytes - ac.heldBytes;
}

// A heap copy of `text` (length known) with its zero byte, held by the record, or null when
// memory or the budget runs out.
char* copyText(AC& ac, const char* text, std::size_t length) {
  if (!fitsBudget(ac, length + 1)) return nullptr;
  auto* copy = static_cast<char*>(heapAlloc(length + 1));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, text, length + 1);
  ac.heldBytes += length + 1;
  return copy;
}

// Frees a copy that no entry took.
void dropText(AC& ac, char* text) {
  if (text == nullptr) return;
  ac.heldBytes -= std::strlen(text) + 1;
  heapFree(text);
}

// Grows the array by one entry; null when memory or the budget runs out, leaving the old array
// valid.
Att* growAtts(AC& ac) {
  if (!fitsBudget(ac, sizeof(Att))) return nullptr;
  void* atts = ac.attNum == 0 ? heapZeroAlloc(sizeof(Att))
                              : heapResize(ac.atts, (std::size_t{ac.attNum} + 1) * sizeof(Att));
  if (atts != nullptr) ac.heldBytes += sizeof(Att);
  return static_cast<Att*>(atts);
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
  Att* atts = growAtts(ac);
  if (atts == nullptr) {
    dropText(ac, nameCopy);
    dropText(ac, pathCopy);
    return;
  }
  ac.atts = atts;
  ac.atts[ac.attNum] = Att{nameCopy, pathCopy};
  ++ac.attNum;
}

void acAppendComment(AC& ac, const char* line) {
  if (line == nullptr || line[0] == '\0') return;
  const std::size_t lineLength = std::strlen(line);
  if (ac.comment == nullptr) {
    ac.comment = copyText(ac, line, lineLength);
    ac.commentLength = ac.comment != nullptr ? lineLength : 0;
    return;
  }
  if (!fitsBudget(ac, lineLength + 2)) return;
  const std::size_t length = ac.commentLength + 2 + lineLength;
  auto* comment = static_cast<char*>(heapResize(ac.comment, length + 1));
  if (comment == nullptr) return;
  ac.heldBytes += lineLength + 2;
  comment[ac.commentLength] = '\r';
  comment[ac.commentLength + 1] = '\n';
  std::memcpy(comment + ac.commentLength + 2, line, lineLength + 1);
  ac.comment = comment;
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
