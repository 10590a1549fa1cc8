// One request from the host, start to end: obtain the bytes, find the Exif block, walk it.
#pragma once

#include "exifac.h"
#include "tiff/tiff.h"

namespace exifac {

// A new record for the request, or null when the file yields nothing.
AC* buildAC(const PIState* request);

// The record for a JPEG stream held in `bytes`, or null; the memory mode of buildAC.
AC* buildACFromBytes(ByteView bytes);

}  // namespace exifac
