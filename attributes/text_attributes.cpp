// Camera name and author: label plus the entry's text, copied byte for byte.
#include <cstdint>
#include <cstring>

#include "attributes/handlers.h"
#include "attributes/label_buffer.h"

namespace exifac {
namespace {

constexpr char kModelLabel[] = "(Exif)[\x83\x4a\x83\x81\x83\x89\x96\xbc]:";  // (Exif)[カメラ名]:
constexpr char kModelPath[] = "Exif\\\x83\x4a\x83\x81\x83\x89\x96\xbc";      // Exif\カメラ名
constexpr char kArtistLabel[] = "(Exif)[\x8d\xec\x8e\xd2\x96\xbc]:";         // (Exif)[作者名]:
constexpr char kArtistPath[] = "Exif\\\x8d\xec\x8e\xd2\x96\xbc";             // Exif\作者名

// Up to four bytes stand in the entry itself; a longer text lies at its offset and runs to its
// first zero byte or to the end of the data. False when the offset lies outside the data or the
// request's budget of text bytes is spent.
bool findText(const IfdEntry& entry, const Tiff& tiff, const char*& text, std::size_t& length) {
  if (entry.count > 4) {
    if (tiff.bytes.at(entry.value, 1) == nullptr) return false;
    text = takeText(tiff, entry.value, UINT64_MAX, length);
    return text != nullptr;
  }
  const void* zero = std::memchr(entry.rawValue, 0, sizeof(entry.rawValue));
  text = reinterpret_cast<const char*>(entry.rawValue);
  length = zero != nullptr ? static_cast<std::size_t>(static_cast<const char*>(zero) - text)
                           : sizeof(entry.rawValue);
  return true;
}

void addTextTag(AC& ac, const IfdEntry& entry, const Tiff& tiff, const char* label,
                const char* catPath) {
  const char* text = nullptr;
  std::size_t length = 0;
  if (!findText(entry, tiff, text, length)) return;
  LabelBuffer name;
  name.append(label);
  name.append(text, length);
  addAttributeAndLine(ac, name, catPath);
}

}  // namespace

void addModel(AC& ac, const IfdEntry& entry, const Tiff& tiff, bool) {
  addTextTag(ac, entry, tiff, kModelLabel, kModelPath);
}

void addArtist(AC& ac, const IfdEntry& entry, const Tiff& tiff, bool) {
  addTextTag(ac, entry, tiff, kArtistLabel, kArtistPath);
}

}  // namespace exifac
