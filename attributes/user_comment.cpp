// The user comment goes into the comment only: a label line, then its text as one line.

#include "attributes/handlers.h"
#include "attributes/label_buffer.h"

namespace exifac {
namespace {

constexpr char kLabel[] = "(Exif)[\x83\x52\x83\x81\x83\x93\x83\x67]:";  // (Exif)[コメント]:

// The character-code prefix before the text; the text is taken as bytes whatever it names.
constexpr std::uint32_t kPrefixBytes = 8;

}  // namespace

void addUserComment(AC& ac, const IfdEntry& entry, const Tiff& tiff, bool) {
  if (entry.count <= kPrefixBytes) return;
  if (tiff.bytes.at(entry.value, kPrefixBytes) == nullptr) return;
  // Only what lies inside the data is ever copied, whatever the count claims.
  std::size_t length = 0;
  const char* bytes =
      takeText(tiff, std::uint64_t{entry.value} + kPrefixBytes, entry.count - kPrefixBytes, length);
  if (bytes == nullptr) return;
  LabelBuffer text;
  text.append(bytes, length);
  if (text.text() == nullptr) return;
  acAppendComment(ac, kLabel, sizeof(kLabel) - 1);
  addLine(ac, text);
}

}  // namespace exifac
