// The field handlers: each turns one directory entry into attributes and comment lines.
#pragma once

#include "record/ac_record.h"
#include "tiff/tiff.h"

namespace exifac {

using Handler = void (*)(AC& ac, const IfdEntry& entry, const Tiff& tiff, bool bigEndian);

// IFD0 and its chain.
void addModel(AC& ac, const IfdEntry& entry, const Tiff& tiff, bool bigEndian);
void addArtist(AC& ac, const IfdEntry& entry, const Tiff& tiff, bool bigEndian);

// The Exif IFD and its chain.
void addExposureTime(AC& ac, const IfdEntry& entry, const Tiff& tiff, bool bigEndian);
void addFNumber(AC& ac, const IfdEntry& entry, const Tiff& tiff, bool bigEndian);
void addISOSpeedRatings(AC& ac, const IfdEntry& entry, const Tiff& tiff, bool bigEndian);
void addDateTimeOriginal(AC& ac, const IfdEntry& entry, const Tiff& tiff, bool bigEndian);
void addShutterSpeedValue(AC& ac, const IfdEntry& entry, const Tiff& tiff, bool bigEndian);
void addApertureValue(AC& ac, const IfdEntry& entry, const Tiff& tiff, bool bigEndian);
void addFocalLength(AC& ac, const IfdEntry& entry, const Tiff& tiff, bool bigEndian);
void addUserComment(AC& ac, const IfdEntry& entry, const Tiff& tiff, bool bigEndian);

}  // namespace exifac
