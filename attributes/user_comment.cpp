// The user comment goes into the comment only: a label line, then its text as one line.
#include <algorithm>
#include <cstring>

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
  const std::uint64_t start = std::uint64_t{entry.value} + kPrefixBytes;
  if (tiff.bytes.at(entry.value, kPrefixBytes) == nullptr) return;
  // Only what lies inside the data is ever copied, whatever the count claims.
  const std::size_t length = static_cast<std::size_t>(
      std::min<std::uint64_t>(entry.count - kPrefixBytes, tiff.bytes.size - start));
  const auto* bytes = reinterpret_cast<const char*>(tiff.bytes.data + start);
  const void* zero = std::memchr(bytes, 0, length);
  LabelBuffer text;
  text.append(bytes, zero != nullptr
                         ? static_cast<std::size_t>(static_cast<const char*>(zero) - bytes)
                         : length);
  if (text.text() == nullptr) return;
  acAppendComment(ac, kLabel);
  acAppendComment(ac, text.text());
}

}  // namespace exifac
