// Thumbnails: a JPEG decoded at the smallest DCT scale that still gives the thumbnail's size,
// scaled down by area, turned upright by its Exif orientation, and written as a small JPEG.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/expected.h"
#include "decoding_limits.h"
#include "image.h"

namespace thumbnail {

// At most this many pixels on the thumbnail's longer side.
constexpr std::uint32_t kThumbnailSide = 320;

enum class Decoded {
  Whole,
  Partly,  // the decoder warned: data missing or corrupt; the rest of the image is filled in
};

struct Thumbnail {
  Decoded decoded = Decoded::Whole;
  std::string warning;  // the decoder's words when it decoded the image in part
  Image image;
  std::string jpeg;  // the image encoded, from thumbnailOfFile
};

// The thumbnail of a JPEG file's bytes: RGB, greyscale, or CMYK and YCCK, whose inks are turned
// into light as the file's Adobe segment (or the lack of one) says they were written; or why
// there is none, as a file not read.
host::Expected<Thumbnail> thumbnailOf(std::string_view jpeg,
                                      const DecoderLimits& limits = kDecoderLimits);

// The image as a JPEG of ordinary quality; empty when the encoder fails.
std::string encodeJpeg(const Image& image);

// The thumbnail of the file at `source`, encoded as a JPEG, or why a file that cannot be read or
// decoded, or an image the encoder fails on, has none; nothing is written anywhere. The file
// is read, and decoded, once its bytes and what the decoder will hold for it fit in the
// process's kDecoderMemoryBytes beside the files of other threads; nothing is kept after it.
host::Expected<Thumbnail> thumbnailOfFile(const std::string& source);

}  // namespace thumbnail
