#include "thumbnail.h"

#include <turbojpeg.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "exif_orientation.h"
#include "gallery_files.h"
#include "jpeg_frame.h"

namespace gallery {

namespace {

struct TurboRelease {
  void operator()(void* handle) const { tjDestroy(handle); }
};
using Turbo = std::unique_ptr<void, TurboRelease>;

struct TurboFree {
  void operator()(unsigned char* buffer) const { tjFree(buffer); }
};

Thumbnail failed(std::string why) {
  Thumbnail thumbnail;
  thumbnail.failure = std::move(why);
  return thumbnail;
}

// Why the decoder must not be given this frame, or empty.
std::string refusalOf(const JpegFrame& frame, const DecoderLimits& limits) {
  if (std::uint64_t{frame.width} * frame.height > limits.pixels) {
    return "declares " + std::to_string(frame.width) + " x " + std::to_string(frame.height) +
           " pixels, more than the limit of " + std::to_string(limits.pixels);
  }
  if (frame.buffersCoefficients && frame.coefficientBytes > limits.coefficientBytes) {
    return "would hold " + std::to_string(frame.coefficientBytes >> 20) +
           " MiB of coefficients, more than the limit of " +
           std::to_string(limits.coefficientBytes >> 20) + " MiB";
  }
  return {};
}

// The smallest of the decoder's scales that leaves the longer side at least kThumbnailSide
// pixels long; the whole size when the image is no larger than that.
tjscalingfactor scaleFor(int width, int height) {
  int count = 0;
  const tjscalingfactor* factors = tjGetScalingFactors(&count);
  tjscalingfactor best{1, 1};
  const int longer = std::max(width, height);
  for (int i = 0; factors && i < count; ++i) {
    const tjscalingfactor f = factors[i];
    const bool shrinks = f.num < f.denom;
    const bool smaller = f.num * best.denom < best.num * f.denom;
    if (shrinks && smaller && TJSCALED(longer, f) >= static_cast<int>(kThumbnailSide)) best = f;
  }
  return best;
}

}  // namespace

Thumbnail thumbnailOf(std::string_view jpeg, const DecoderLimits& limits) {
  const std::optional<JpegFrame> frame = readJpegFrame(jpeg);
  if (!frame) return failed("not a JPEG: no frame header before the first scan");
  if (std::string refusal = refusalOf(*frame, limits); !refusal.empty()) return failed(refusal);
  const Turbo decoder(tjInitDecompress());
  if (!decoder) return failed("the decoder cannot start");
  const auto* bytes = reinterpret_cast<const unsigned char*>(jpeg.data());
  const auto size = static_cast<unsigned long>(jpeg.size());
  // The frame's size as read above: TurboJPEG's own header call refuses sampling factors it
  // cannot name, which its decoder handles all the same.
  const auto width = static_cast<int>(frame->width);
  const auto height = static_cast<int>(frame->height);
  const tjscalingfactor scale = scaleFor(width, height);
  Image decoded;
  decoded.width = static_cast<std::uint32_t>(TJSCALED(width, scale));
  decoded.height = static_cast<std::uint32_t>(TJSCALED(height, scale));
  decoded.rgb.resize(std::size_t{decoded.width} * decoded.height * 3);
  Thumbnail thumbnail;
  thumbnail.decoded = Decoded::Whole;
  if (tjDecompress2(decoder.get(), bytes, size, decoded.rgb.data(), static_cast<int>(decoded.width),
                    0, static_cast<int>(decoded.height), TJPF_RGB, TJFLAG_LIMITSCANS) != 0) {
    if (tjGetErrorCode(decoder.get()) != TJERR_WARNING) {
      return failed(tjGetErrorStr2(decoder.get()));
    }
    thumbnail.decoded = Decoded::Partly;
    thumbnail.failure = tjGetErrorStr2(decoder.get());
  }
  const int orientation = frame->exif.empty() ? 1 : exifOrientation(frame->exif);
  thumbnail.image = upright(scaleDown(decoded, kThumbnailSide), orientation);
  return thumbnail;
}

std::string encodeJpeg(const Image& image) {
  constexpr int kQuality = 82;
  const Turbo encoder(tjInitCompress());
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  const bool done =
      encoder && tjCompress2(encoder.get(), image.rgb.data(), static_cast<int>(image.width), 0,
                             static_cast<int>(image.height), TJPF_RGB, &buffer, &size, TJSAMP_420,
                             kQuality, 0) == 0;
  const std::unique_ptr<unsigned char, TurboFree> owned(buffer);
  if (!done) return {};
  return std::string(reinterpret_cast<const char*>(buffer), size);
}

Thumbnail thumbnailOfFile(const std::string& source) {
  // One buffer a thread, kept from file to file: a camera file's megabytes are read into memory
  // already mapped, not into fresh pages that the system must first find and clear.
  thread_local std::string bytes;
  std::string cause;
  if (!readWholeFile(source, kMostFileBytes, bytes, cause)) return failed(cause);
  Thumbnail thumbnail = thumbnailOf(bytes);
  if (thumbnail.decoded == Decoded::Failed) return thumbnail;
  thumbnail.jpeg = encodeJpeg(thumbnail.image);
  if (thumbnail.jpeg.empty()) return failed("the encoder failed");
  return thumbnail;
}

}  // namespace gallery
