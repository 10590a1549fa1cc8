#include "exif/ifd_walk.h"

#include <array>

#include "attributes/handlers.h"

namespace exifac {
namespace {

struct TagOperation {
  std::uint16_t tag;
  Handler operation;
};

struct DispatchTable {
  const TagOperation* begin;
  const TagOperation* end;
};

constexpr std::uint16_t kExifIfdPointer = 34665;

void followExifIfdPointer(AC& ac, const IfdEntry& entry, const Tiff& tiff, bool bigEndian) {
  walkExifIfd(ac, tiff, entry.value, bigEndian);
}

constexpr std::array<TagOperation, 3> kIfd0Operations{{
    {272, addModel},
    {315, addArtist},
    {kExifIfdPointer, followExifIfdPointer},
}};

constexpr std::array<TagOperation, 8> kExifIfdOperations{{
    {33434, addExposureTime},
    {33437, addFNumber},
    {34855, addISOSpeedRatings},
    {36867, addDateTimeOriginal},
    {37377, addShutterSpeedValue},
    {37378, addApertureValue},
    {37386, addFocalLength},
    {37510, addUserComment},
}};

void dispatch(AC& ac, const IfdEntry& entry, const Tiff& tiff, bool bigEndian,
              DispatchTable table) {
  for (const TagOperation* op = table.begin; op != table.end; ++op) {
    if (op->tag == entry.tag) {
      op->operation(ac, entry, tiff, bigEndian);
      return;
    }
  }
}

// Walks the chain from `offset`. A directory outside the data, one entered before, or a spent
// budget ends the chain; what its entries added stays.
void walkChain(AC& ac, const Tiff& tiff, std::uint32_t offset, bool bigEndian,
               DispatchTable table) {
  while (offset != 0 && tiff.walked->enter(offset)) {
    const std::uint8_t* count = tiff.bytes.at(offset, 2);
    if (count == nullptr) return;
    std::uint64_t position = std::uint64_t{offset} + 2;
    IfdEntry entry;
    for (std::uint32_t n = readU16(count, bigEndian); n > 0; --n, position += 12) {
      if (!tiff.walked->takeEntry() || !readIfdEntry(entry, tiff, position, bigEndian)) return;
      dispatch(ac, entry, tiff, bigEndian, table);
    }
    const std::uint8_t* next = tiff.bytes.at(position, 4);
    if (next == nullptr) return;
    offset = readU32(next, bigEndian);
  }
}

}  // namespace

bool WalkLog::enter(std::uint32_t offset) {
  for (std::size_t i = 0; i < directoryCount; ++i) {
    if (directories[i] == offset) return false;
  }
  if (directoryCount == kMaxDirectories) return false;
  directories[directoryCount++] = offset;
  return true;
}

bool WalkLog::takeEntry() {
  if (entriesLeft == 0) return false;
  --entriesLeft;
  return true;
}

void walkIfd0(AC& ac, const Tiff& tiff, std::uint32_t offset, bool bigEndian) {
  walkChain(ac, tiff, offset, bigEndian, {kIfd0Operations.begin(), kIfd0Operations.end()});
}

void walkExifIfd(AC& ac, const Tiff& tiff, std::uint32_t offset, bool bigEndian) {
  walkChain(ac, tiff, offset, bigEndian, {kExifIfdOperations.begin(), kExifIfdOperations.end()});
}

}  // namespace exifac
