#include "plugin/ac_record.h"

#include <cstring>

#include "plugin/heap.h"

namespace exifac {
namespace {

// A heap copy of `text` (length known) with its zero byte, or null when memory runs out.
char* copyText(const char* text, std::size_t length) {
  auto* copy = static_cast<char*>(heapAlloc(length + 1));
  if (copy != nullptr) std::memcpy(copy, text, length + 1);
  return copy;
}

// Grows the array by one entry; null when memory runs out, leaving the old array valid.
Att* growAtts(AC& ac) {
  if (ac.attNum == 0) return static_cast<Att*>(heapZeroAlloc(sizeof(Att)));
  return static_cast<Att*>(heapResize(ac.atts, (std::size_t{ac.attNum} + 1) * sizeof(Att)));
}

}  // namespace

void acAddAtt(AC& ac, const char* name, const char* catPath) {
  const std::size_t nameLength = std::strlen(name);
  if (nameLength == 0) return;
  char* nameCopy = copyText(name, nameLength);
  if (nameCopy == nullptr) return;
  char* pathCopy = nullptr;
  if (catPath != nullptr && catPath[0] != '\0') pathCopy = copyText(catPath, std::strlen(catPath));
  Att* atts = growAtts(ac);
  if (atts == nullptr) {
    heapFree(nameCopy);
    heapFree(pathCopy);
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
    ac.comment = copyText(line, lineLength);
    ac.commentLength = ac.comment != nullptr ? lineLength : 0;
    return;
  }
  const std::size_t length = ac.commentLength + 2 + lineLength;
  auto* comment = static_cast<char*>(heapResize(ac.comment, length + 1));
  if (comment == nullptr) return;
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
