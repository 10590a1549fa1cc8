/*
 * Turns descriptions of entries into TIFF bytes and wraps them in JPEG segments. The entry makers
 * fill a FixtureEntry; tiff() works out the directory offsets from the entry counts alone, then
 * writes the directories in one pass while it collects the larger values for the end. jpeg() adds
 * the Exif signature, the APP1 segment and the JPEG markers. Counts, types and values are not
 * checked against each other, so a test can describe a malformed file.
 */
#include "tests/support/exif_fixture.h"

#include <algorithm>
#include <utility>

#include "tests/support/tags.h"

namespace exifac::test {

void putU16(Bytes& out, std::uint16_t v, bool bigEndian) {
  const auto hi = static_cast<std::uint8_t>(v >> 8), lo = static_cast<std::uint8_t>(v);
  out.insert(out.end(), bigEndian ? std::initializer_list<std::uint8_t>{hi, lo}
                                  : std::initializer_list<std::uint8_t>{lo, hi});
}

// The order of the halves follows the byte order too: 0x12345678 becomes 12 34 56 78 when
// big-endian, else 78 56 34 12.
void putU32(Bytes& out, std::uint32_t v, bool bigEndian) {
  putU16(out, static_cast<std::uint16_t>(bigEndian ? v >> 16 : v), bigEndian);
  putU16(out, static_cast<std::uint16_t>(bigEndian ? v : v >> 16), bigEndian);
}

void putEntry(Bytes& out, std::uint16_t tag, std::uint16_t type, std::uint32_t count,
              std::uint32_t field, bool bigEndian) {
  putU16(out, tag, bigEndian);
  putU16(out, type, bigEndian);
  putU32(out, count, bigEndian);
  putU32(out, field, bigEndian);
}

namespace {

// Joins the three sources in a fixed order. Only the numbers depend on the byte order; `bytes` is
// copied as it stands.
Bytes valueBytes(const FixtureEntry& e, bool bigEndian) {
  Bytes out = e.bytes;
  for (std::uint16_t v : e.u16) putU16(out, v, bigEndian);
  for (std::uint32_t v : e.u32) putU32(out, v, bigEndian);
  return out;
}

// An explicit placement wins over the size. Under Auto, a value of up to four bytes goes into the
// entry's own field.
bool storedInline(const FixtureEntry& e, const Bytes& value) {
  if (e.placement != Placement::Auto) return e.placement == Placement::Inline;
  return value.size() <= 4;
}

// Two bytes for the number of entries, 12 for each entry and four for the next directory's offset:
// one entry makes 18.
std::size_t directorySize(const FixtureIfd& ifd) {
  return 2 + 12 * ifd.size() + 4;
}

FixtureEntry entryHeader(std::uint16_t tag, std::uint16_t type, std::uint32_t count) {
  FixtureEntry e;
  e.tag = tag;
  e.type = type;
  e.count = count;
  return e;
}

}  // namespace

// The count includes the closing zero, so "ABC-1" has count 6 and is stored at an offset.
FixtureEntry text(std::uint16_t tag, const std::string& value) {
  FixtureEntry e = entryHeader(tag, kAscii, 0);
  e.bytes.assign(value.begin(), value.end());
  e.bytes.push_back(0);
  e.count = static_cast<std::uint32_t>(e.bytes.size());
  return e;
}

// `count` is written as given, even when it disagrees with the size of `bytes`.
FixtureEntry bytesAt(std::uint16_t tag, std::uint16_t type, std::uint32_t count, Bytes bytes,
                     Placement placement) {
  FixtureEntry e = entryHeader(tag, type, count);
  e.bytes = std::move(bytes);
  e.placement = placement;
  return e;
}

FixtureEntry rational(std::uint16_t tag, std::uint32_t numerator, std::uint32_t denominator) {
  FixtureEntry e = entryHeader(tag, kRational, 1);
  e.u32 = {numerator, denominator};
  return e;
}

// The casts keep the two's complement bits, -1 becoming 0xFFFFFFFF, so only the type differs from
// rational().
FixtureEntry srational(std::uint16_t tag, std::int32_t numerator, std::int32_t denominator) {
  FixtureEntry e =
      rational(tag, static_cast<std::uint32_t>(numerator), static_cast<std::uint32_t>(denominator));
  e.type = kSRational;
  return e;
}

FixtureEntry shorts(std::uint16_t tag, std::vector<std::uint16_t> values) {
  FixtureEntry e = entryHeader(tag, kShort, static_cast<std::uint32_t>(values.size()));
  e.u16 = std::move(values);
  return e;
}

FixtureEntry longs(std::uint16_t tag, std::vector<std::uint32_t> values) {
  FixtureEntry e = entryHeader(tag, kLong, static_cast<std::uint32_t>(values.size()));
  e.u32 = std::move(values);
  return e;
}

// The offset is not known yet; tiff() fills it in from the layout.
FixtureEntry exifPointer() {
  FixtureEntry e = entryHeader(kExifIfdPointer, kLong, 1);
  e.linksExifIfd = true;
  return e;
}

FixtureEntry rawField(std::uint16_t tag, std::uint16_t type, std::uint32_t count,
                      std::uint32_t field) {
  FixtureEntry e = entryHeader(tag, type, count);
  e.hasRawField = true;
  e.rawField = field;
  return e;
}

namespace {

// This order defines the index `k` in directoryOffset and tiff(). The pointers refer to the
// fixture's own vectors, so they hold only while the chains stay unchanged.
std::vector<const FixtureIfd*> allDirectories(const ExifFixture& f) {
  std::vector<const FixtureIfd*> order;
  for (const FixtureIfd& ifd : f.ifd0Chain) order.push_back(&ifd);
  for (const FixtureIfd& ifd : f.exifChain) order.push_back(&ifd);
  return order;
}

}  // namespace

// Starts after the 8-byte TIFF header and adds the directories before `k`. With one entry in a
// single IFD0, directory 1 lies at 8 + 18 = 26. `k` must not exceed the number of directories.
std::uint32_t ExifFixture::directoryOffset(std::size_t k) const {
  const auto order = allDirectories(*this);
  std::size_t position = 8;
  for (std::size_t i = 0; i < k; ++i) position += directorySize(*order[i]);
  return static_cast<std::uint32_t>(position);
}

Bytes ExifFixture::tiff() const {
  const auto order = allDirectories(*this);
  std::vector<std::uint32_t> offsets;
  for (std::size_t k = 0; k < order.size(); ++k) offsets.push_back(directoryOffset(k));
  // The end of the last directory, where the collected values will begin.
  std::size_t position = order.empty() ? 8 : offsets.back() + directorySize(*order.back());
  // The first Exif directory comes right after the whole IFD0 chain, hence this index.
  const std::uint32_t exifIfd = exifChain.empty() ? 0 : offsets[ifd0Chain.size()];

  Bytes out = bigEndian ? Bytes{'M', 'M'} : Bytes{'I', 'I'};
  putU16(out, 42, bigEndian);
  putU32(out, ifd0Chain.empty() ? 0 : 8, bigEndian);
  Bytes values;
  // The IFD0 chain ends with 0 instead of running on into the Exif chain, which is reached only
  // through the pointer entry.
  const auto nextInChain = [&](std::size_t k) -> std::uint32_t {
    const bool lastOfIfd0 = k + 1 == ifd0Chain.size();
    const bool last = k + 1 == order.size();
    return lastOfIfd0 || last ? 0 : offsets[k + 1];
  };
  for (std::size_t k = 0; k < order.size(); ++k) {
    putU16(out, static_cast<std::uint16_t>(order[k]->size()), bigEndian);
    for (const FixtureEntry& e : *order[k]) {
      putU16(out, e.tag, bigEndian);
      putU16(out, e.type, bigEndian);
      putU32(out, e.count, bigEndian);
      const Bytes value = valueBytes(e, bigEndian);
      if (e.linksExifIfd || e.hasRawField) {
        putU32(out, e.linksExifIfd ? exifIfd : e.rawField, bigEndian);
      } else if (storedInline(e, value)) {
        Bytes field = value;
        // Pads a short value with zeros behind it in either byte order, so a big-endian SHORT 1
        // gives 00 01 00 00. A longer value forced inline is cut to four bytes.
        field.resize(4, 0);
        out.insert(out.end(), field.begin(), field.end());
      } else {
        // Counted from the TIFF header. The size is taken before this value is added, so it points
        // at the value's first byte. Values are packed without alignment.
        putU32(out, static_cast<std::uint32_t>(position + values.size()), bigEndian);
        values.insert(values.end(), value.begin(), value.end());
      }
    }
    putU32(out, nextInChain(k), bigEndian);
  }
  // Must follow all the directories, because the offsets already written assume it.
  out.insert(out.end(), values.begin(), values.end());
  return out;
}

Bytes modelJpeg() {
  ExifFixture f;
  // A new fixture already holds one empty directory, so index 0 exists.
  f.ifd0Chain[0] = {text(kModel, "ABC-1")};
  return f.jpeg();
}

Bytes exifIfdJpeg(const FixtureIfd& entries, bool bigEndian) {
  ExifFixture f;
  f.bigEndian = bigEndian;
  f.ifd0Chain = {{exifPointer()}};
  f.exifChain = {entries};
  return f.jpeg();
}

// All four bytes must lie inside `bytes`; the copy neither checks the range nor grows the vector.
void patchU32(Bytes& bytes, std::size_t position, std::uint32_t value, bool bigEndian) {
  Bytes encoded;
  putU32(encoded, value, bigEndian);
  std::copy(encoded.begin(), encoded.end(), bytes.begin() + static_cast<std::ptrdiff_t>(position));
}

Bytes exifPayload(const Bytes& tiff) {
  Bytes payload{'E', 'x', 'i', 'f', 0, 0};
  payload.insert(payload.end(), tiff.begin(), tiff.end());
  return payload;
}

Bytes segment(std::uint8_t code, const Bytes& payload) {
  Bytes out{0xFF, code};
  // The length counts its own two bytes but not the marker, so a payload may hold at most 65533
  // bytes. It is big-endian as JPEG requires, whatever order the TIFF data uses.
  const auto length = static_cast<std::uint16_t>(payload.size() + 2);
  putU16(out, length, true);
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

Bytes jpegWithApp1(const Bytes& app1Payload) {
  Bytes out{0xFF, 0xD8};
  Bytes app1 = segment(0xE1, app1Payload);
  out.insert(out.end(), app1.begin(), app1.end());
  out.insert(out.end(), {0xFF, 0xD9});
  return out;
}

Bytes ExifFixture::jpeg() const {
  const Bytes payload = exifPayload(tiff());
  Bytes out{0xFF, 0xD8};
  out.insert(out.end(), segmentsBefore.begin(), segmentsBefore.end());
  const Bytes app1 = segment(0xE1, payload);
  out.insert(out.end(), app1.begin(), app1.end());
  out.insert(out.end(), {0xFF, 0xD9});
  return out;
}

}  // namespace exifac::test
