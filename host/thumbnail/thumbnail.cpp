#include "thumbnail.h"

#include <turbojpeg.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "core/file_bytes.h"
#include "exif_orientation.h"
#include "icc_profile.h"
#include "jpeg_frame.h"
#include "memory_budget.h"

namespace thumbnail {

namespace {

struct TurboRelease {
  void operator()(void* handle) const { tjDestroy(handle); }
};
using Turbo = std::unique_ptr<void, TurboRelease>;

struct TurboFree {
  void operator()(unsigned char* buffer) const { tjFree(buffer); }
};

host::Error failed(std::string why) {
  return {host::ErrorKind::NotRead, std::move(why)};
}

std::string scansOf(std::uint32_t scans) {
  return std::to_string(scans) + (scans == 1 ? " scan" : " scans");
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
  if (frame.scans > kMostScans) {
    return "has " + scansOf(frame.scans) + ", more than the limit of " + scansOf(kMostScans);
  }
  const std::uint64_t most = limits.blockScans / (frame.arithmetic ? kArithmeticBlockCost : 1);
  if (frame.blockScans > most) {
    return "its " + scansOf(frame.scans) + " would decode " + std::to_string(frame.blockScans) +
           (frame.arithmetic ? " arithmetic-coded" : "") +
           " blocks in all, more than the limit of " + std::to_string(most);
  }
  return {};
}

// The smallest of the decoder's scales that leaves the longer side at least `side` pixels
// long; the whole size when the image is no larger than that.
tjscalingfactor scaleFor(int width, int height, std::uint32_t side) {
  int count = 0;
  const tjscalingfactor* factors = tjGetScalingFactors(&count);
  tjscalingfactor best{1, 1};
  const int longer = std::max(width, height);
  for (int i = 0; factors && i < count; ++i) {
    const tjscalingfactor f = factors[i];
    const bool shrinks = f.num < f.denom;
    const bool smaller = f.num * best.denom < best.num * f.denom;
    if (shrinks && smaller && TJSCALED(longer, f) >= static_cast<int>(side)) best = f;
  }
  return best;
}

// What the decoder is asked for: the frame at its scale, as RGB, or as CMYK for four components
// (which libjpeg decodes to nothing else).
struct Output {
  int width;
  int height;
  TJPF format;
  std::size_t bytes;
};

// The longer side the decoder's output must keep: the display copy's when there is one.
std::uint32_t sideFor(std::uint32_t displaySide) {
  return std::max(kThumbnailSide, displaySide);
}

Output outputOf(const JpegFrame& frame, std::uint32_t displaySide) {
  // The frame's size as the bounded reader found it: TurboJPEG's own header call refuses
  // sampling factors it cannot name, which its decoder handles all the same.
  const auto width = static_cast<int>(frame.width);
  const auto height = static_cast<int>(frame.height);
  const tjscalingfactor scale = scaleFor(width, height, sideFor(displaySide));
  const bool cmyk = frame.components == 4;
  Output out{TJSCALED(width, scale), TJSCALED(height, scale), cmyk ? TJPF_CMYK : TJPF_RGB, 0};
  out.bytes = std::size_t{static_cast<std::uint32_t>(out.width)} *
              static_cast<std::uint32_t>(out.height) * (cmyk ? 4 : 3);
  return out;
}

// What decoding the frame holds beyond the file's bytes.
std::uint64_t decoderBytesOf(const JpegFrame& frame, std::uint32_t displaySide) {
  return (frame.buffersCoefficients ? frame.coefficientBytes : 0) +
         outputOf(frame, displaySide).bytes;
}

// The frame decoded, as the limits allow it.
host::Expected<Thumbnail> decode(std::string_view jpeg, const JpegFrame& frame,
                                 std::uint32_t displaySide = 0) {
  const Turbo decoder(tjInitDecompress());
  if (!decoder) return failed("the decoder cannot start");
  const Output out = outputOf(frame, displaySide);
  std::vector<std::uint8_t> pixels(out.bytes);
  Thumbnail thumbnail;
  // The scans were counted above; the decoder's own limit stands behind the count.
  if (tjDecompress2(decoder.get(), reinterpret_cast<const unsigned char*>(jpeg.data()),
                    static_cast<unsigned long>(jpeg.size()), pixels.data(), out.width, 0,
                    out.height, out.format, TJFLAG_LIMITSCANS) != 0) {
    if (tjGetErrorCode(decoder.get()) != TJERR_WARNING) {
      return failed(tjGetErrorStr2(decoder.get()));
    }
    thumbnail.decoded = Decoded::Partly;
    thumbnail.warning = tjGetErrorStr2(decoder.get());
  }
  const auto width = static_cast<std::uint32_t>(out.width);
  const auto height = static_cast<std::uint32_t>(out.height);
  Image decoded = out.format == TJPF_CMYK ? rgbOfCmyk(width, height, std::move(pixels), frame.adobe)
                                          : Image{width, height, std::move(pixels)};
  const int orientation = frame.exif.empty() ? 1 : exifOrientation(frame.exif);
  if (displaySide == 0) {
    thumbnail.image = upright(scaleDown(std::move(decoded), kThumbnailSide), orientation);
    return thumbnail;
  }
  thumbnail.display = upright(scaleDown(std::move(decoded), displaySide), orientation);
  thumbnail.image = scaleDown(thumbnail.display, kThumbnailSide);
  return thumbnail;
}

// A file read whole, with its frame, and the memory that it and its decoding hold.
struct Loaded {
  std::string bytes;
  JpegFrame frame;
  std::uint32_t displaySide = 0;
  std::uint64_t memory = 0;
};

// Reads the file at `source`; why it cannot be decoded, or empty.
std::string load(const std::string& source, Loaded& loaded) {
  if (const host::Expected<void> read = host::readWholeFile(source, kMostFileBytes, loaded.bytes);
      !read) {
    return read.error().message;
  }
  const host::Expected<JpegFrame> frame = readJpegFrame(loaded.bytes);
  if (!frame) return frame.error().message;
  if (std::string refusal = refusalOf(*frame, kDecoderLimits); !refusal.empty()) return refusal;
  loaded.frame = *frame;
  loaded.memory = loaded.bytes.size() + decoderBytesOf(*frame, loaded.displaySide);
  return {};
}

// The thumbnail of a file read, encoded.
host::Expected<Thumbnail> encoded(const Loaded& loaded) {
  host::Expected<Thumbnail> thumbnail = decode(loaded.bytes, loaded.frame, loaded.displaySide);
  if (!thumbnail) return thumbnail;
  thumbnail->jpeg = encodeJpeg(thumbnail->image);
  if (loaded.displaySide != 0) {
    // Inks turned into light are no longer in the colours the profile describes.
    const std::string profile = loaded.frame.components == 4 ? "" : iccSegments(loaded.bytes);
    thumbnail->displayJpeg = encodeJpeg(thumbnail->display, kDisplayQuality, profile);
  }
  if (thumbnail->jpeg.empty() || (loaded.displaySide != 0 && thumbnail->displayJpeg.empty())) {
    return failed("the encoder failed");
  }
  return thumbnail;
}

// The length of the file at `source` as its reading will take it: none for a file that will not
// be read.
std::uint64_t lengthOf(const std::string& source) {
  std::error_code error;
  const std::uintmax_t length = std::filesystem::file_size(source, error);
  return error || length > kMostFileBytes ? 0 : length;
}

}  // namespace

host::Expected<Thumbnail> thumbnailOf(std::string_view jpeg, const DecoderLimits& limits) {
  const host::Expected<JpegFrame> frame = readJpegFrame(jpeg);
  if (!frame) return frame.error();
  if (std::string refusal = refusalOf(*frame, limits); !refusal.empty()) return failed(refusal);
  return decode(jpeg, *frame);
}

std::string encodeJpeg(const Image& image, int quality, std::string_view segments) {
  const Turbo encoder(tjInitCompress());
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  const bool done =
      encoder && tjCompress2(encoder.get(), image.rgb.data(), static_cast<int>(image.width), 0,
                             static_cast<int>(image.height), TJPF_RGB, &buffer, &size, TJSAMP_420,
                             quality, 0) == 0;
  const std::unique_ptr<unsigned char, TurboFree> owned(buffer);
  if (!done) return {};
  const std::string_view jpeg(reinterpret_cast<const char*>(buffer), size);
  return segments.empty() ? std::string(jpeg) : withSegments(jpeg, segments);
}

host::Expected<Thumbnail> thumbnailOfFile(const std::string& source, std::uint32_t displaySide) {
  static MemoryBudget budget(kDecoderMemoryBytes);
  // The file's length is known before it is read, what its decoding holds only after. When that
  // does not fit now, the file is let go and read again once the whole fits: a thread never
  // waits while it holds a part, so that threads never wait on one another in a ring.
  MemoryBudget::Reservation held = budget.reserve(lengthOf(source));
  std::uint64_t memory = 0;
  {
    Loaded first;
    first.displaySide = displaySide;
    if (std::string failure = load(source, first); !failure.empty()) return failed(failure);
    if (budget.growTo(held, first.memory)) return encoded(first);
    memory = first.memory;
  }
  held = MemoryBudget::Reservation();
  held = budget.reserve(memory);
  Loaded again;
  again.displaySide = displaySide;
  if (std::string failure = load(source, again); !failure.empty()) return failed(failure);
  if (again.memory > held.bytes()) return failed("changed while being read");
  return encoded(again);
}

}  // namespace thumbnail
