#include "exif/ifd_walk.h"

#include <algorithm>
#include <array>

#include "attributes/handlers.h"
#include "exif/walk_budget.h"

namespace exifac {
namespace {

struct TagOperation {
  std::uint16_t tag;
  Handler operation;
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

// A directory's operations by the low five bits of their tags, which differ within each table, so
// that the lookup of every entry reads one slot. A slot without an operation holds tag 0.
constexpr std::size_t kSlots = 32;

struct DispatchTable {
  std::array<TagOperation, kSlots> slots;

  // The operation for `tag`, or null.
  constexpr Handler find(std::uint16_t tag) const {
    const TagOperation& slot = slots[tag % kSlots];
    return slot.tag == tag ? slot.operation : nullptr;
  }
};

template <std::size_t N>
constexpr DispatchTable bySlot(const std::array<TagOperation, N>& operations) {
  DispatchTable table{};
  for (const TagOperation& operation : operations) table.slots[operation.tag % kSlots] = operation;
  return table;
}

template <std::size_t N>
constexpr bool eachInItsSlot(const std::array<TagOperation, N>& operations) {
  const DispatchTable table = bySlot(operations);
  for (const TagOperation& operation : operations) {
    if (table.find(operation.tag) != operation.operation) return false;
  }
  return true;
}
static_assert(eachInItsSlot(kIfd0Operations) && eachInItsSlot(kExifIfdOperations));

constexpr DispatchTable kIfd0Table = bySlot(kIfd0Operations);
constexpr DispatchTable kExifIfdTable = bySlot(kExifIfdOperations);

// Walks the chain from `offset`. A directory outside the data, one entered before, or a spent
// budget ends the chain; what its entries added stays. Only an entry whose tag is in the table is
// decoded whole. The entries are looked up in the run of them that the view holds in one piece,
// taken again after each handler call, as a handler's reads may move it.
void walkChain(AC& ac, const Tiff& tiff, std::uint32_t offset, bool bigEndian,
               const DispatchTable& operations) {
  WalkLog& log = *tiff.walked;
  while (offset != 0 && log.enter(offset)) {
    const std::uint8_t* count = tiff.bytes.at(offset, 2);
    if (count == nullptr) return;
    std::uint64_t position = std::uint64_t{offset} + 2;
    for (std::uint32_t left = readU16(count, bigEndian); left > 0;) {
      if (log.entriesLeft == 0) return;
      std::uint64_t held = 0;
      const std::uint8_t* const first = tiff.bytes.bytesFrom(position, kIfdEntryBytes, held);
      if (first == nullptr || held < kIfdEntryBytes) {
        --log.entriesLeft;  // an entry that lies outside the data was looked for all the same
        return;
      }
      const std::uint64_t looked =
          std::min({std::uint64_t{left}, held / kIfdEntryBytes, std::uint64_t{log.entriesLeft}});
      const std::uint8_t* const end = first + looked * kIfdEntryBytes;
      const std::uint8_t* raw = first;
      Handler operation = nullptr;
      for (; raw != end && operation == nullptr; raw += kIfdEntryBytes) {
        operation = operations.find(readU16(raw, bigEndian));
      }
      const auto passed =
          static_cast<std::uint32_t>(static_cast<std::uint64_t>(raw - first) / kIfdEntryBytes);
      left -= passed;
      log.entriesLeft -= passed;
      position += std::uint64_t{passed} * kIfdEntryBytes;
      if (operation == nullptr) continue;
      IfdEntry entry;
      readIfdEntry(entry, raw - kIfdEntryBytes, bigEndian);
      operation(ac, entry, tiff, bigEndian);
    }
    const std::uint8_t* next = tiff.bytes.at(position, 4);
    if (next == nullptr) return;
    offset = readU32(next, bigEndian);
  }
}

}  // namespace

void walkIfd0(AC& ac, const Tiff& tiff, std::uint32_t offset, bool bigEndian) {
  walkChain(ac, tiff, offset, bigEndian, kIfd0Table);
}

void walkExifIfd(AC& ac, const Tiff& tiff, std::uint32_t offset, bool bigEndian) {
  walkChain(ac, tiff, offset, bigEndian, kExifIfdTable);
}

}  // namespace exifac
