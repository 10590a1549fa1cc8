#include "jpeg_frame.h"

#include <algorithm>
#include <vector>

namespace gallery {

namespace {

// The one view through which bytes of the file are read: every read is checked against its end.
class ByteView {
 public:
  explicit ByteView(std::string_view bytes) : bytes_(bytes) {}

  std::optional<std::uint8_t> u8(std::size_t at) const {
    if (at >= bytes_.size()) return std::nullopt;
    return static_cast<std::uint8_t>(bytes_[at]);
  }
  std::optional<std::uint16_t> u16(std::size_t at) const {
    const auto high = u8(at);
    const auto low = u8(at + 1);
    if (!high || !low) return std::nullopt;
    return static_cast<std::uint16_t>(*high << 8 | *low);
  }
  // `length` bytes at `at`, when they are all there.
  std::optional<std::string_view> span(std::size_t at, std::size_t length) const {
    if (at > bytes_.size() || length > bytes_.size() - at) return std::nullopt;
    return bytes_.substr(at, length);
  }

 private:
  std::string_view bytes_;
};

constexpr std::uint8_t kSoi = 0xD8;
constexpr std::uint8_t kSos = 0xDA;
constexpr std::uint8_t kApp1 = 0xE1;
constexpr std::string_view kExifHeader{"Exif\0\0", 6};

// The start-of-frame markers, C0 to CF but for DHT (C4), JPG (C8) and DAC (CC); the
// progressive ones among them.
bool isFrameHeader(std::uint8_t marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}
bool isProgressive(std::uint8_t marker) {
  return marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
}
// Markers that stand alone, with no length after them.
bool isStandalone(std::uint8_t marker) {
  return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);
}

std::uint64_t roundUp(std::uint64_t value, std::uint64_t step) {
  return (value + step - 1) / step * step;
}

struct Sampling {
  std::uint32_t horizontal;
  std::uint32_t vertical;
};

std::uint64_t coefficientBytesOf(const JpegFrame& frame, const std::vector<Sampling>& components) {
  std::uint32_t hMax = 1;
  std::uint32_t vMax = 1;
  for (const Sampling& c : components) {
    hMax = std::max(hMax, c.horizontal);
    vMax = std::max(vMax, c.vertical);
  }
  std::uint64_t bytes = 0;
  for (const Sampling& c : components) {
    const std::uint64_t across =
        (std::uint64_t{frame.width} * c.horizontal + 8 * hMax - 1) / (8 * hMax);
    const std::uint64_t down =
        (std::uint64_t{frame.height} * c.vertical + 8 * vMax - 1) / (8 * vMax);
    bytes += roundUp(across, c.horizontal) * roundUp(down, c.vertical) * 64 * 2;
  }
  return bytes;
}

// The frame header's payload: precision, height, width, the components and their sampling.
bool readFrameHeader(const ByteView& header, std::uint8_t marker, JpegFrame& frame,
                     std::vector<Sampling>& components) {
  const auto height = header.u16(1);
  const auto width = header.u16(3);
  const auto count = header.u8(5);
  if (!height || !width || !count || *height == 0 || *width == 0 || *count == 0) return false;
  frame.height = *height;
  frame.width = *width;
  for (std::size_t i = 0; i < *count; ++i) {
    const auto factors = header.u8(6 + 3 * i + 1);
    if (!factors) return false;
    const Sampling s{static_cast<std::uint32_t>(*factors >> 4),
                     static_cast<std::uint32_t>(*factors & 0xF)};
    if (s.horizontal < 1 || s.horizontal > 4 || s.vertical < 1 || s.vertical > 4) return false;
    components.push_back(s);
  }
  frame.buffersCoefficients = isProgressive(marker);
  return true;
}

}  // namespace

std::optional<JpegFrame> readJpegFrame(std::string_view bytes) {
  const ByteView view(bytes);
  if (view.u8(0) != 0xFF || view.u8(1) != kSoi) return std::nullopt;
  JpegFrame frame;
  std::vector<Sampling> components;
  std::size_t at = 2;
  while (true) {
    // As the decoder does: stray bytes before a marker and fill bytes 0xFF are passed over.
    while (view.u8(at) && view.u8(at) != 0xFF) ++at;
    while (view.u8(at) == 0xFF) ++at;
    const auto marker = view.u8(at++);
    if (!marker) return std::nullopt;
    if (*marker == 0 || isStandalone(*marker)) continue;
    const auto length = view.u16(at);
    if (!length || *length < 2) return std::nullopt;
    const auto payload = view.span(at + 2, *length - 2u);
    if (!payload) return std::nullopt;
    if (*marker == kSos) {
      if (components.empty()) return std::nullopt;
      const auto inScan = ByteView(*payload).u8(0);
      if (!inScan) return std::nullopt;
      if (*inScan < components.size()) frame.buffersCoefficients = true;
      frame.coefficientBytes = coefficientBytesOf(frame, components);
      return frame;
    }
    if (isFrameHeader(*marker) && components.empty() &&
        !readFrameHeader(ByteView(*payload), *marker, frame, components)) {
      return std::nullopt;
    }
    if (*marker == kApp1 && frame.exif.empty() && payload->substr(0, 6) == kExifHeader) {
      frame.exif = *payload;
    }
    at += *length;
  }
}

}  // namespace gallery
