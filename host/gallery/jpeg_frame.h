// What a JPEG declares before its first scan, read with a bounded view before any decoder sees
// the file: the decoder's memory is judged from it, and the Exif block handed on from it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace gallery {

struct JpegFrame {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // A progressive frame, or one whose first scan leaves out some component, is read whole
  // before any row comes out: the decoder then holds every DCT coefficient of the image.
  bool buffersCoefficients = false;
  // The bytes of those coefficients: each component's blocks, rounded up to its sampling
  // factors, 64 coefficients of two bytes each.
  std::uint64_t coefficientBytes = 0;
  // The payload of the first APP1 segment that starts with "Exif\0\0", or empty.
  std::string_view exif;
};

// Follows the segments from SOI to the first scan's header. Nothing when the bytes are not a
// JPEG as far as that: no SOI, a segment that runs past the end, no frame header, a frame of
// no width or height or with sampling factors outside 1 to 4.
std::optional<JpegFrame> readJpegFrame(std::string_view bytes);

}  // namespace gallery
