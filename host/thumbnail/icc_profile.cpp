#include "icc_profile.h"

#include <cstddef>
#include <cstdint>

namespace thumbnail {

namespace {

constexpr std::string_view kIccName{"ICC_PROFILE\0", 12};
constexpr std::string_view kJfifName{"JFIF\0", 5};

std::size_t segmentLength(std::string_view jpeg, std::size_t at) {
  return std::size_t{static_cast<std::uint8_t>(jpeg[at + 2])} << 8 |
         static_cast<std::uint8_t>(jpeg[at + 3]);
}

// Whether a marker segment with its length starts at `at`, and ends within the bytes.
bool segmentAt(std::string_view jpeg, std::size_t at) {
  return at + 4 <= jpeg.size() && jpeg[at] == '\xFF' && segmentLength(jpeg, at) >= 2 &&
         at + 2 + segmentLength(jpeg, at) <= jpeg.size();
}

bool named(std::string_view jpeg, std::size_t at, char marker, std::string_view name) {
  return jpeg[at + 1] == marker &&
         jpeg.substr(at + 4, segmentLength(jpeg, at) - 2).substr(0, name.size()) == name;
}

}  // namespace

std::string iccSegments(std::string_view jpeg) {
  std::string segments;
  if (jpeg.substr(0, 2) != "\xFF\xD8") return segments;
  for (std::size_t at = 2; segmentAt(jpeg, at) && jpeg[at + 1] != '\xDA';
       at += 2 + segmentLength(jpeg, at)) {
    if (named(jpeg, at, '\xE2', kIccName)) {
      segments += jpeg.substr(at, 2 + segmentLength(jpeg, at));
    }
  }
  return segments;
}

std::string withSegments(std::string_view jpeg, std::string_view segments) {
  std::size_t at = 2;
  if (segmentAt(jpeg, at) && named(jpeg, at, '\xE0', kJfifName)) at += 2 + segmentLength(jpeg, at);
  std::string out(jpeg.substr(0, at));
  out += segments;
  out += jpeg.substr(at);
  return out;
}

}  // namespace thumbnail
