// A photo's thumbnail in the gallery: kept from an earlier run, made now, or none and why.
#pragma once

#include <cstdint>
#include <string>

#include "gallery_files.h"

namespace gallery {

enum class Outcome { Made, Partly, Kept, Failed, FailedBefore };

struct Picture {
  Outcome outcome = Outcome::Failed;
  std::string cause;        // why the photo is not shown, or shown in part; empty otherwise
  std::uint32_t width = 0;  // of the thumbnail
  std::uint32_t height = 0;
  bool shows() const { return outcome != Outcome::Failed && outcome != Outcome::FailedBefore; }
};

// The files that hold a thumbnail, and the cause of a photo that has none.
std::string thumbnailFile(const std::string& key);
std::string failureFile(const std::string& key);

// The thumbnail kept under `key` in `folder`, or the cause kept there, or else the thumbnail of
// the photo at `path` made now and kept (or its cause). Safe on several threads at once.
host::Expected<Picture> pictureOf(const GalleryFolder& folder, const std::string& key,
                                  const std::string& path);

}  // namespace gallery
