// Thumbnails: a JPEG decoded at the smallest DCT scale that still gives the thumbnail's size,
// scaled down by area, turned upright by its Exif orientation, and written as a small JPEG.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "image.h"

namespace gallery {

// At most this many pixels on the thumbnail's longer side.
constexpr std::uint32_t kThumbnailSide = 320;

// What a file may ask of the decoder, refused before it takes any memory for the image: a
// declared size above `pixels`; for a file that is read whole before its first row comes out
// (progressive, or a first scan that leaves out a component), coefficients of more than
// `coefficientBytes`. At most 500 scans are read (TurboJPEG's scan limit), which bounds the work
// a progressive file can ask for.
struct DecoderLimits {
  std::uint64_t pixels;
  std::uint64_t coefficientBytes;
};
constexpr DecoderLimits kDecoderLimits{250'000'000, std::uint64_t{256} << 20};
// Larger files are not read at all.
constexpr std::uint64_t kMostFileBytes = std::uint64_t{256} << 20;

enum class Decoded {
  Whole,
  Partly,  // the decoder warned: data missing or corrupt; the rest of the image is filled in
  Failed,
};

struct Thumbnail {
  Decoded decoded = Decoded::Failed;
  Image image;
  std::string failure;  // why it failed, for a person to read
  std::string jpeg;     // the image encoded, from thumbnailOfFile
};

// The thumbnail of a JPEG file's bytes.
Thumbnail thumbnailOf(std::string_view jpeg, const DecoderLimits& limits = kDecoderLimits);

// The image as a JPEG of ordinary quality; empty when the encoder fails.
std::string encodeJpeg(const Image& image);

// The thumbnail of the file at `source`, encoded as a JPEG. A file that cannot be read or
// decoded, or an image the encoder fails on, gives Failed; nothing is written anywhere.
Thumbnail thumbnailOfFile(const std::string& source);

}  // namespace gallery
