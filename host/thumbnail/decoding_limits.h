// What one thumbnail may cost and what all the thumbnails being made at once may hold, whatever
// the file. Every limit lies far above what a camera file needs; each stops a crafted file from
// turning a few bytes into minutes of decoding or gigabytes of memory. The figures of CPU time
// were measured with libjpeg-turbo 2.1 on the project's machines (docs/performance.md).
#pragma once

#include <cstdint>

namespace thumbnail {

// Larger files are not read at all.
constexpr std::uint64_t kMostFileBytes = std::uint64_t{256} << 20;

// What a file may ask of the decoder, refused before it takes any memory for the image:
// - a declared size above `pixels`;
// - for a file that is read whole before its first row comes out (progressive, or a first scan
//   that leaves out a component), coefficients of more than `coefficientBytes`;
// - more than `blockScans` blocks decoded, counted over every scan: a scan passes over each
//   block of its components however few bytes it holds, so that 500 refinement scans of 2
//   million blocks in a file of 0.6 MB cost 30 to 60 s. A block of a refinement scan costs 40 ns
//   without data, 130 ns with a correction bit for each coefficient; those take 16 bytes a
//   block, so that a file of 256 MiB holds 16 million such blocks, which cost about 2 s.
struct DecoderLimits {
  std::uint64_t pixels;
  std::uint64_t coefficientBytes;
  std::uint64_t blockScans;
};
constexpr DecoderLimits kDecoderLimits{250'000'000, std::uint64_t{256} << 20, 16'000'000};

// An arithmetic-coded block counts as this many: its decisions cost up to 450 ns a block in a
// refinement scan of a few bytes, and 11 us in a first scan, where a block coded by Huffman costs
// 130 ns at most.
constexpr std::uint64_t kArithmeticBlockCost = 128;

// More scans than this are refused before decoding, and TurboJPEG stops at them too
// (TJFLAG_LIMITSCANS): a camera's progressive file has about 10.
constexpr std::uint32_t kMostScans = 500;

// The decoder's output at its scale: 250 million pixels at 1/8 are 3.9 million, 4 bytes each for
// CMYK; a smaller image decodes at a larger scale to no more than 640 x 640.
constexpr std::uint64_t kMostDecodedBytes = std::uint64_t{16} << 20;
static_assert(kMostDecodedBytes >= 4 * (kDecoderLimits.pixels / 64 + 2 * 65535 / 8 + 1));

// What the thumbnails being made at one time may hold in all: each file's bytes, its
// coefficients and its decoded pixels. A thread waits until its file fits; the budget holds the
// largest file the limits let through, so that one can always proceed.
constexpr std::uint64_t kDecoderMemoryBytes =
    kMostFileBytes + kDecoderLimits.coefficientBytes + kMostDecodedBytes;

}  // namespace thumbnail
