// The Exif orientation of a photo, read with libexif.
#pragma once

#include <string_view>

namespace thumbnail {

// The Orientation entry of IFD0 (1 to 8) in an APP1 payload that starts with "Exif\0\0"; 1, as
// stored, when there is none or it is not a single SHORT.
int exifOrientation(std::string_view app1Payload);

}  // namespace thumbnail
