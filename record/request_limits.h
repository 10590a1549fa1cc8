// What one request may spend and hold, whatever the file. Every limit lies far above what any
// camera file needs; each stops a crafted file from turning a small input into large work or
// memory in the host's process.
#pragma once

#include <cstddef>
#include <cstdint>

namespace exifac {

// Directories entered: a chain that leads back to itself would never end, and each directory is
// remembered so that none is entered twice.
constexpr std::size_t kMaxDirectories = 256;
// Directory entries read: 256 directories of 65535 entries each would be 16 million reads.
constexpr std::uint32_t kMaxEntries = 65536;
// Many entries may point at one long text: the bytes of texts read, which would read it again
// for each, and the bytes the record holds, texts and entries, which would multiply it into the
// host's memory. An addition past the record's limit is dropped as if memory had run out.
constexpr std::size_t kMaxTextBytes = std::size_t{4} << 20;
constexpr std::size_t kMaxRecordBytes = std::size_t{1} << 20;
// What one attribute's entry (two pointers) costs that budget: 16 bytes on every build, its size on
// 64-bit ones, so that a 32-bit build, whose entries take 8, drops the same additions as a 64-bit
// one and every build gives a file the same record; the x86-64 records stay as they were.
constexpr std::size_t kRecordBytesPerAttribute = 16;

// Path mode reads the file as the walk asks: first its head, where camera files keep their Exif
// fields, then windows around what the walk wants, each in one of kWindows buffers (WindowCache).
// A window grows past kLongestRunBytes only for a text that runs past it, within kMaxTextBytes.
constexpr std::size_t kWindows = 4;
constexpr std::size_t kHeadBytes = 8192;
constexpr std::size_t kWindowBytes = 16384;
// Reads that follow one another through the file, as the segment scan of a long stream does,
// double their window up to this, so that a scan costs few system calls and little memory.
constexpr std::size_t kLongestRunBytes = std::size_t{1} << 20;

}  // namespace exifac
