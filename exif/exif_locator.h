// Finds the Exif block in a JPEG stream: the first APP1 segment, its identifier, the TIFF header.
#pragma once

#include <cstdint>

#include "tiff/tiff.h"

namespace exifac {

struct ExifLocation {
  ByteView tiff;  // from the first byte of the TIFF header to the end of the data
  bool bigEndian;
  std::uint32_t ifd0Offset;
};

// False when the stream holds no Exif block that can be read.
bool findExifTiff(ByteView stream, ExifLocation& found);

}  // namespace exifac
