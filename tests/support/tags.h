// The numbers of the tags and field types that tests, benchmarks and fuzz targets write into
// files, each named once.
#pragma once

#include <cstdint>

namespace exifac::test {

// Field types.
constexpr std::uint16_t kAscii = 2, kShort = 3, kLong = 4, kRational = 5, kUndefined = 7,
                        kSRational = 10;

// IFD0.
constexpr std::uint16_t kModel = 272, kOrientation = 274, kArtist = 315, kExifIfdPointer = 34665;

// The Exif IFD.
constexpr std::uint16_t kExposureTime = 33434, kFNumber = 33437, kIsoSpeed = 34855,
                        kDateTimeOriginal = 36867, kShutterSpeed = 37377, kAperture = 37378,
                        kFocalLength = 37386, kUserComment = 37510;

// Tags that no table holds: one below every tag of the tables, one above.
constexpr std::uint16_t kUnknown = 0x0100, kUnknownLast = 0xFFFF;

}  // namespace exifac::test
