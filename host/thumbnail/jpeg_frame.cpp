#include "jpeg_frame.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace thumbnail {

namespace {

// Markers that stand alone, with no length after them. Within coded data the restart markers
// and a zero after 0xFF (a stuffed byte) are passed over in the same way.
bool isStandalone(std::uint8_t marker) {
  return marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);
}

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
  // Where the next marker at or after `at` begins, or the end: a byte 0xFF followed by one that
  // neither stands alone nor is another 0xFF (a fill byte). Coded data, half of whose bytes may
  // be 0xFF 0x00, is passed over without a call a byte.
  std::size_t nextMarker(std::size_t at) const {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes_.data());
    const std::size_t size = bytes_.size();
    while (at + 1 < size) {
      if (data[at] != 0xFF) {
        const void* found = std::memchr(data + at, 0xFF, size - 1 - at);
        if (!found) break;
        at = static_cast<std::size_t>(static_cast<const unsigned char*>(found) - data);
      }
      const unsigned char next = data[at + 1];
      if (next != 0xFF && !isStandalone(next)) return at;
      at += next == 0xFF ? 1 : 2;
    }
    return size;
  }

 private:
  std::string_view bytes_;
};

constexpr std::uint8_t kSoi = 0xD8;
constexpr std::uint8_t kEoi = 0xD9;
constexpr std::uint8_t kSos = 0xDA;
constexpr std::uint8_t kApp1 = 0xE1;
constexpr std::uint8_t kApp14 = 0xEE;
constexpr std::string_view kExifHeader{"Exif\0\0", 6};
// As libjpeg takes it: "Adobe", then version, two flag words and the transform.
constexpr std::string_view kAdobeHeader{"Adobe"};
constexpr std::size_t kAdobeLength = 12;

// The start-of-frame markers, C0 to CF but for DHT (C4), JPG (C8) and DAC (CC); the
// progressive and the arithmetic-coded ones among them.
bool isFrameHeader(std::uint8_t marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}
bool isProgressive(std::uint8_t marker) {
  return marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
}
bool isArithmetic(std::uint8_t marker) {
  return marker >= 0xC9;
}

std::uint64_t roundUp(std::uint64_t value, std::uint64_t step) {
  return (value + step - 1) / step * step;
}

struct Component {
  std::uint8_t id;
  std::uint32_t horizontal;
  std::uint32_t vertical;
  std::uint64_t blocks = 0;  // rounded up to the sampling factors, as the decoder holds them
};

void countBlocks(const JpegFrame& frame, std::vector<Component>& components) {
  std::uint32_t hMax = 1;
  std::uint32_t vMax = 1;
  for (const Component& c : components) {
    hMax = std::max(hMax, c.horizontal);
    vMax = std::max(vMax, c.vertical);
  }
  for (Component& c : components) {
    const std::uint64_t across =
        (std::uint64_t{frame.width} * c.horizontal + 8 * hMax - 1) / (8 * hMax);
    const std::uint64_t down =
        (std::uint64_t{frame.height} * c.vertical + 8 * vMax - 1) / (8 * vMax);
    c.blocks = roundUp(across, c.horizontal) * roundUp(down, c.vertical);
  }
}

// The frame header's payload: precision, height, width, the components and their sampling.
bool readFrameHeader(const ByteView& header, std::uint8_t marker, JpegFrame& frame,
                     std::vector<Component>& components) {
  const auto height = header.u16(1);
  const auto width = header.u16(3);
  const auto count = header.u8(5);
  if (!height || !width || !count || *height == 0 || *width == 0 || *count == 0) return false;
  frame.height = *height;
  frame.width = *width;
  frame.components = *count;
  for (std::size_t i = 0; i < *count; ++i) {
    const auto id = header.u8(6 + 3 * i);
    const auto factors = header.u8(6 + 3 * i + 1);
    if (!id || !factors) return false;
    const Component c{*id, static_cast<std::uint32_t>(*factors >> 4),
                      static_cast<std::uint32_t>(*factors & 0xF)};
    if (c.horizontal < 1 || c.horizontal > 4 || c.vertical < 1 || c.vertical > 4) return false;
    components.push_back(c);
  }
  countBlocks(frame, components);
  frame.buffersCoefficients = isProgressive(marker);
  frame.arithmetic = isArithmetic(marker);
  return true;
}

// The blocks of the frame's component `id`: of the largest, should two share it; none for an id
// the frame lacks, which the decoder refuses.
std::uint64_t blocksOf(std::uint8_t id, const std::vector<Component>& components) {
  std::uint64_t blocks = 0;
  for (const Component& c : components) {
    if (c.id == id) blocks = std::max(blocks, c.blocks);
  }
  return blocks;
}

// A scan header's payload: the components it codes. False when it is cut short.
bool readScanHeader(const ByteView& header, JpegFrame& frame,
                    const std::vector<Component>& components) {
  const auto count = header.u8(0);
  if (!count) return false;
  if (frame.scans == 0) {
    std::uint64_t blocks = 0;
    for (const Component& c : components) blocks += c.blocks;
    frame.coefficientBytes = blocks * 64 * 2;
    if (*count < components.size()) frame.buffersCoefficients = true;
  }
  for (std::size_t i = 0; i < *count; ++i) {
    const auto id = header.u8(1 + 2 * i);
    if (!id) return false;
    frame.blockScans += blocksOf(*id, components);
  }
  ++frame.scans;
  return true;
}

bool isAdobe(std::string_view payload) {
  return payload.size() >= kAdobeLength && payload.substr(0, kAdobeHeader.size()) == kAdobeHeader;
}

// What keeps bytes from being a JPEG as far as the first scan, and how a person is told.
enum class Broken { NoStart, CutShort, ShortLength, NoFrameHeader, BadFrame, BadScan, NoScan };
constexpr const char* kBrokenTexts[] = {
    "not a JPEG: no start-of-image marker",
    "cut short: the file ends before its first scan",
    "damaged: a segment length below 2 before the first scan",
    "not a JPEG: no frame header before the first scan",
    "damaged: a frame header of no width, height or components, or sampling outside 1 to 4",
    "damaged: the first scan's header is shorter than its components",
    "no picture: the end-of-image marker comes before any scan",
};

host::Error broken(Broken why) {
  return {host::ErrorKind::NotRead, kBrokenTexts[static_cast<int>(why)]};
}

}  // namespace

host::Expected<JpegFrame> readJpegFrame(std::string_view bytes) {
  const ByteView view(bytes);
  if (view.u8(0) != 0xFF || view.u8(1) != kSoi) return broken(Broken::NoStart);
  JpegFrame frame;
  std::vector<Component> components;
  // Before the first scan a file that breaks off is no JPEG; after it, what was found stands.
  const auto ended = [&](Broken why) -> host::Expected<JpegFrame> {
    if (frame.scans == 0) return broken(why);
    return frame;
  };
  std::size_t at = 2;
  while (true) {
    // As the decoder does: stray bytes and coded data before a marker, and fill bytes 0xFF, are
    // passed over.
    at = view.nextMarker(at);
    const auto marker = view.u8(at + 1);
    at += 2;
    if (!marker) return ended(Broken::CutShort);
    if (*marker == kEoi) return ended(Broken::NoScan);
    const auto length = view.u16(at);
    if (!length) return ended(Broken::CutShort);
    if (*length < 2) return ended(Broken::ShortLength);
    const auto payload = view.span(at + 2, *length - 2u);
    if (!payload) return ended(Broken::CutShort);
    if (*marker == kSos) {
      if (components.empty()) return ended(Broken::NoFrameHeader);
      if (!readScanHeader(ByteView(*payload), frame, components)) return ended(Broken::BadScan);
    } else if (frame.scans == 0) {
      if (isFrameHeader(*marker) && components.empty() &&
          !readFrameHeader(ByteView(*payload), *marker, frame, components)) {
        return broken(Broken::BadFrame);
      }
      if (*marker == kApp1 && frame.exif.empty() && payload->substr(0, 6) == kExifHeader) {
        frame.exif = *payload;
      }
      if (*marker == kApp14 && isAdobe(*payload)) frame.adobe = true;
    }
    at += *length;
  }
}

}  // namespace thumbnail
