// A photo's pictures in the gallery: its thumbnail and display copy, kept from an earlier run,
// made now, or none and why; and the copy of its original.
#pragma once

#include <cstdint>
#include <string>

#include "gallery_files.h"

namespace gallery {

// How a photo page offers the original: linked where it lies, copied into the gallery, or not.
enum class Originals { Link, Copy, None };

// What the photo pages show: display copies at most `displaySide` pixels long (none for 0),
// and the originals.
struct Showing {
  std::uint32_t displaySide = 0;
  Originals originals = Originals::Link;
};

// Those that show first. Not shown: Failed now (its cause kept), FailedBefore (the cause kept
// then), Unreadable (its file cannot be read now; no cause kept).
enum class Outcome { Made, Partly, Kept, Failed, FailedBefore, Unreadable };

struct Picture {
  Outcome outcome = Outcome::Failed;
  std::string cause;        // why the photo is not shown, or shown in part; empty otherwise
  std::uint32_t width = 0;  // of the thumbnail
  std::uint32_t height = 0;
  std::uint32_t displayWidth = 0;  // of the display copy, when there is one
  std::uint32_t displayHeight = 0;
  bool shows() const { return outcome < Outcome::Failed; }
};

// The keys a photo's files are kept under: its thumbnail (and the cause of a photo that has
// none or shows in part), its display copy, its original's copy.
struct PictureKeys {
  std::string thumbnail;
  std::string display;
  std::string original;
};

// The files that hold a thumbnail, the cause of a photo that has none, the cause of one whose
// thumbnail shows it in part, a display copy and an original's copy.
std::string thumbnailFile(const std::string& key);
std::string failureFile(const std::string& key);
std::string partlyFile(const std::string& key);
std::string displayFile(const std::string& key);
std::string originalFile(const std::string& key);

// The thumbnail and display copy kept under `keys` in `folder` (with the cause kept beside them
// when they show it in part), or the cause kept there of a photo not shown, or else those missing
// made now from the photo at `path` with one decoding and kept (and the cause, if any);
// with Originals::Copy, the original copied when missing. Safe on several threads at once.
host::Expected<Picture> pictureOf(const GalleryFolder& folder, const PictureKeys& keys,
                                  const std::string& path, const Showing& showing);

}  // namespace gallery
