// Writes a gallery: a page per photo, the tree of categories, a grid of thumbnails per value.
#pragma once

#include <cstddef>

#include "gallery_files.h"
#include "photo_source.h"
#include "picture.h"

namespace gallery {

struct GallerySummary {
  std::size_t photos = 0;
  std::size_t records = 0;
  std::size_t dated = 0;     // photos with a capture time
  std::size_t made = 0;      // thumbnails this run made
  std::size_t kept = 0;      // thumbnails of an earlier run, used again
  std::size_t partly = 0;    // photos shown in part, their thumbnails made or kept
  std::size_t notShown = 0;  // photos that have no thumbnail: not a JPEG, broken, refused
  std::size_t removed = 0;   // files of earlier runs that no page uses any more
};

// Writes the gallery of every photo of `source` into `folder`, making the thumbnails that are
// missing, and the display copies and copies of originals `showing` asks for, on up to `threads`
// threads, and removes what earlier runs left that no page uses. Each photo not shown, or shown
// in part, is named on standard error with its cause. Stops at the first file of the gallery
// that cannot be written, or the first failure of the source.
host::Expected<GallerySummary> writeGallery(PhotoSource& source, GalleryFolder& folder,
                                            unsigned threads, const Showing& showing = {});

}  // namespace gallery
