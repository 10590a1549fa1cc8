// What a JPEG declares and what its scans ask of the decoder, read with a bounded view before
// any decoder sees the file: the decoder's memory and work are judged from it, and the Exif
// block and colour model handed on from it.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/expected.h"

namespace thumbnail {

struct JpegFrame {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t components = 0;
  // A progressive frame, or one whose first scan leaves out some component, is read whole
  // before any row comes out: the decoder then holds every DCT coefficient of the image.
  bool buffersCoefficients = false;
  // The bytes of those coefficients: each component's blocks, rounded up to its sampling
  // factors, 64 coefficients of two bytes each.
  std::uint64_t coefficientBytes = 0;
  // Arithmetic coding (frame markers C9 to CF), whose blocks cost more to decode.
  bool arithmetic = false;
  // The scans up to EOI or the end of the bytes, and the blocks they decode in all: each scan
  // passes over every block of its components.
  std::uint32_t scans = 0;
  std::uint64_t blockScans = 0;
  // An Adobe APP14 segment came before the first scan: the decoder then takes the transform
  // it names, and four components were written the way Adobe's writers and libjpeg's write
  // CMYK, inverted (0 is full ink).
  bool adobe = false;
  // The payload of the first APP1 segment that starts with "Exif\0\0", or empty.
  std::string_view exif;
};

// Follows the segments from SOI to the first scan's header, then over the coded data of every
// scan to EOI, as the decoder finds its markers. An error, saying what is wrong, when the bytes
// are not a JPEG as far as the first scan: no SOI, a segment that runs past the end, no frame
// header, a frame of no width or height or with sampling factors outside 1 to 4. Past the first
// scan, bytes that end or break off end the walk, as they end the decoder's.
host::Expected<JpegFrame> readJpegFrame(std::string_view bytes);

}  // namespace thumbnail
