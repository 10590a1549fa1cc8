// The gallery's thumbnailer on any bytes: a thumbnail of at most 320 pixels that encodes, or a
// failure with its cause. Smaller decoder limits than the tool's keep each input within the
// fuzzer's memory and time limits; the code that judges them is the same.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "thumbnail/thumbnail.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr thumbnail::DecoderLimits kLimits{4'000'000, std::uint64_t{16} << 20, 1'000'000};
  const host::Expected<thumbnail::Thumbnail> thumbnail =
      thumbnail::thumbnailOf(std::string_view(reinterpret_cast<const char*>(data), size), kLimits);
  if (!thumbnail) {
    if (thumbnail.error().message.empty()) __builtin_trap();
    return 0;
  }
  const thumbnail::Image& image = thumbnail->image;
  if (image.width == 0 || image.height == 0 || image.width > thumbnail::kThumbnailSide ||
      image.height > thumbnail::kThumbnailSide ||
      image.rgb.size() != std::size_t{image.width} * image.height * 3 ||
      thumbnail::encodeJpeg(image).empty()) {
    __builtin_trap();
  }
  return 0;
}
