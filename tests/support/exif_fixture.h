// Writes small JPEG/Exif byte strings from a description, so that each test shows only the
// bytes that matter to it. Directories are laid out after the TIFF header in order (the IFD0
// chain, then the Exif IFD chain), and values that do not fit an entry follow the directories.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace exifac::test {

using Bytes = std::vector<std::uint8_t>;

// The one byte writer: appends `v` in the given byte order.
void putU16(Bytes& out, std::uint16_t v, bool bigEndian);
void putU32(Bytes& out, std::uint32_t v, bool bigEndian);
// A 12-byte directory entry whose value field holds `field` as a number.
void putEntry(Bytes& out, std::uint16_t tag, std::uint16_t type, std::uint32_t count,
              std::uint32_t field, bool bigEndian);

enum class Placement { Auto, Inline, Offset };

struct FixtureEntry {
  std::uint16_t tag = 0;
  std::uint16_t type = 0;
  std::uint32_t count = 0;
  Bytes bytes;                     // order-free bytes of the value
  std::vector<std::uint16_t> u16;  // numbers written in the file's byte order
  std::vector<std::uint32_t> u32;
  Placement placement = Placement::Auto;
  bool linksExifIfd = false;  // value field: the offset of the Exif IFD
  bool hasRawField = false;   // value field: `rawField` as a number, nothing stored elsewhere
  std::uint32_t rawField = 0;
};

// Entry makers: the usual TIFF types with their counts.
FixtureEntry text(std::uint16_t tag, const std::string& value);  // ASCII, zero added
FixtureEntry bytesAt(std::uint16_t tag, std::uint16_t type, std::uint32_t count, Bytes bytes,
                     Placement placement = Placement::Auto);
FixtureEntry rational(std::uint16_t tag, std::uint32_t numerator, std::uint32_t denominator);
FixtureEntry srational(std::uint16_t tag, std::int32_t numerator, std::int32_t denominator);
FixtureEntry shorts(std::uint16_t tag, std::vector<std::uint16_t> values);
FixtureEntry longs(std::uint16_t tag, std::vector<std::uint32_t> values);
FixtureEntry exifPointer();
FixtureEntry rawField(std::uint16_t tag, std::uint16_t type, std::uint32_t count,
                      std::uint32_t field);

using FixtureIfd = std::vector<FixtureEntry>;

struct ExifFixture {
  bool bigEndian = false;
  std::vector<FixtureIfd> ifd0Chain{FixtureIfd{}};
  std::vector<FixtureIfd> exifChain;
  Bytes segmentsBefore;  // whole segments placed between SOI and the Exif APP1

  // The TIFF structure alone: header, directories, values.
  Bytes tiff() const;
  // Where directory `k` of the IFD0 chain followed by the Exif IFD chain lies, from the header.
  std::uint32_t directoryOffset(std::size_t k) const;
  // SOI, the segments before, APP1 "Exif\0\0" with the TIFF structure, a scan, EOI.
  Bytes jpeg() const;
};

// A JPEG whose IFD0 holds only a camera name: the smallest file that gives a record.
Bytes modelJpeg();

// A JPEG whose IFD0 holds only the Exif IFD pointer, and whose Exif IFD holds `entries`.
Bytes exifIfdJpeg(const FixtureIfd& entries, bool bigEndian);

// Overwrites the four bytes at `position` with `value` in the given byte order.
void patchU32(Bytes& bytes, std::size_t position, std::uint32_t value, bool bigEndian);
// The APP1 payload "Exif\0\0" followed by `tiff`.
Bytes exifPayload(const Bytes& tiff);

// A segment with a marker and a length field, around `payload`.
Bytes segment(std::uint8_t code, const Bytes& payload);
// SOI, APP1 with exactly `app1Payload`, EOI.
Bytes jpegWithApp1(const Bytes& app1Payload);

}  // namespace exifac::test
