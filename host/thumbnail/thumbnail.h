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

// The display copy's longer side: at most this many pixels unless asked otherwise, and asked
// within these bounds (0 asks for none).
constexpr std::uint32_t kDisplaySide = 2048;
constexpr std::uint32_t kLeastDisplaySide = 640;
constexpr std::uint32_t kMostDisplaySide = 4096;

enum class Decoded {
  Whole,
  Partly,  // the decoder warned: data missing or corrupt; the rest of the image is filled in
};

struct Thumbnail {
  Decoded decoded = Decoded::Whole;
  std::string warning;  // the decoder's words when it decoded the image in part
  Image image;
  std::string jpeg;  // the image encoded, from thumbnailOfFile
  // The display copy, from the same decoding: never larger than the file's image, and carrying
  // its ICC profile unless its inks were turned into light. None when none was asked for.
  Image display;
  std::string displayJpeg;
};

// The thumbnail of a JPEG file's bytes: RGB, greyscale, or CMYK and YCCK, whose inks are turned
// into light as the file's Adobe segment (or the lack of one) says they were written; or why
// there is none, as a file not read.
host::Expected<Thumbnail> thumbnailOf(std::string_view jpeg,
                                      const DecoderLimits& limits = kDecoderLimits);

// The image as a JPEG of the given quality, 4:2:0, with `segments` (whole marker segments)
// after its header; empty when the encoder fails.
constexpr int kThumbnailQuality = 82;
constexpr int kDisplayQuality = 85;
std::string encodeJpeg(const Image& image, int quality = kThumbnailQuality,
                       std::string_view segments = {});

// The thumbnail of the file at `source`, encoded as a JPEG, or why a file that cannot be read or
// decoded, or an image the encoder fails on, has none; nothing is written anywhere. The file
// is read, and decoded, once its bytes and what the decoder will hold for it fit in the
// process's kDecoderMemoryBytes beside the files of other threads; nothing is kept after it.
// With `displaySide`, the display copy too, at most that many pixels on its longer side, the
// thumbnail scaled from it.
host::Expected<Thumbnail> thumbnailOfFile(const std::string& source, std::uint32_t displaySide = 0);

}  // namespace thumbnail
