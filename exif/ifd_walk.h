// The directory walkers: IFD0 with its chain, and the Exif IFD with its chain, each dispatching
// the entries whose tags it knows to their handlers.
#pragma once

#include <cstdint>

#include "record/ac_record.h"
#include "tiff/tiff.h"

namespace exifac {

void walkIfd0(AC& ac, const Tiff& tiff, std::uint32_t offset, bool bigEndian);
void walkExifIfd(AC& ac, const Tiff& tiff, std::uint32_t offset, bool bigEndian);

}  // namespace exifac
