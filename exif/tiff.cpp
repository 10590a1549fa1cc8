#include "exif/tiff.h"

#include <cstring>

namespace exifac {

bool readIfdEntry(IfdEntry& entry, const Tiff& tiff, std::uint64_t offset, bool bigEndian) {
  const std::uint8_t* p = tiff.bytes.at(offset, 12);
  if (p == nullptr) return false;
  entry.tag = readU16(p, bigEndian);
  entry.type = readU16(p + 2, bigEndian);
  entry.count = readU32(p + 4, bigEndian);
  std::memcpy(entry.rawValue, p + 8, 4);
  entry.value = readU32(p + 8, bigEndian);
  return true;
}

}  // namespace exifac
