// A run of grid pages: photos' cells, kPhotosPerPage a page, each page linking the others.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gallery_files.h"
#include "html.h"

namespace gallery {

struct GridRun {
  std::string_view folder;  // the gallery's sub-folder that holds the pages
  std::string stem;         // the pages are stem.html, stem-2.html, ...
  std::string heading;
  std::string note;
  html::Markup more;  // the end of each page's header
};

// Writes the pages of `run` listing `members`, `cells` holding the cell of every photo.
host::Expected<void> writeGridRun(GalleryFolder& folder, const GridRun& run,
                                  const std::vector<std::uint32_t>& members,
                                  const std::vector<html::Markup>& cells);

}  // namespace gallery
