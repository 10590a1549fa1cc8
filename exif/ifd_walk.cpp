#include "exif/ifd_walk.h"

#include <array>

#include "attributes/handlers.h"
#include "exif/walk_budget.h"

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

// Each table is sorted by tag, as TableCursor needs.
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

template <std::size_t N>
constexpr bool sortedByTag(const std::array<TagOperation, N>& table) {
  for (std::size_t i = 1; i < N; ++i) {
    if (table[i - 1].tag >= table[i].tag) return false;
  }
  return true;
}
static_assert(sortedByTag(kIfd0Operations) && sortedByTag(kExifIfdOperations));

// Looks tags up in a sorted table. Directories keep their entries sorted by tag too, so each
// lookup goes on from where the one before stopped; a tag smaller than the one before starts
// again from the top. Every table entry before `next_` has a tag below `previous_`.
class TableCursor {
 public:
  explicit TableCursor(DispatchTable table) : table_(table), next_(table.begin) {}

  // The operation for `tag`, or null.
  Handler find(std::uint16_t tag) {
    if (tag < previous_) next_ = table_.begin;
    previous_ = tag;
    while (next_ != table_.end && next_->tag < tag) ++next_;
    return next_ != table_.end && next_->tag == tag ? next_->operation : nullptr;
  }

 private:
  DispatchTable table_;
  const TagOperation* next_;
  std::uint16_t previous_ = 0;
};

// Walks the chain from `offset`. A directory outside the data, one entered before, or a spent
// budget ends the chain; what its entries added stays. Only an entry whose tag is in the table is
// decoded whole.
void walkChain(AC& ac, const Tiff& tiff, std::uint32_t offset, bool bigEndian,
               DispatchTable table) {
  TableCursor operations(table);
  while (offset != 0 && tiff.walked->enter(offset)) {
    const std::uint8_t* count = tiff.bytes.at(offset, 2);
    if (count == nullptr) return;
    std::uint64_t position = std::uint64_t{offset} + 2;
    IfdEntry entry;
    for (std::uint32_t n = readU16(count, bigEndian); n > 0; --n, position += 12) {
      if (!tiff.walked->takeEntry()) return;
      const std::uint8_t* raw = tiff.bytes.at(position, 12);
      if (raw == nullptr) return;
      const Handler operation = operations.find(readU16(raw, bigEndian));
      if (operation == nullptr) continue;
      readIfdEntry(entry, tiff, position, bigEndian);
      operation(ac, entry, tiff, bigEndian);
    }
    const std::uint8_t* next = tiff.bytes.at(position, 4);
    if (next == nullptr) return;
    offset = readU32(next, bigEndian);
  }
}

}  // namespace

void walkIfd0(AC& ac, const Tiff& tiff, std::uint32_t offset, bool bigEndian) {
  walkChain(ac, tiff, offset, bigEndian, {kIfd0Operations.begin(), kIfd0Operations.end()});
}

void walkExifIfd(AC& ac, const Tiff& tiff, std::uint32_t offset, bool bigEndian) {
  walkChain(ac, tiff, offset, bigEndian, {kExifIfdOperations.begin(), kExifIfdOperations.end()});
}

}  // namespace exifac
