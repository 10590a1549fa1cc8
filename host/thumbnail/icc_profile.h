// The ICC profile a JPEG carries, as its APP2 segments, carried over to a JPEG made from it.
#pragma once

#include <string>
#include <string_view>

namespace thumbnail {

// The APP2 segments named "ICC_PROFILE" before the first scan, markers and lengths included, in
// their order, as far as the segments run whole.
std::string iccSegments(std::string_view jpeg);

// The JPEG with `segments` after its SOI and its JFIF segment, where readers look for them.
std::string withSegments(std::string_view jpeg, std::string_view segments);

}  // namespace thumbnail
