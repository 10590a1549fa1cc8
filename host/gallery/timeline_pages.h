// The timeline's pages in the gallery's folder t/, and the timeline's parts of other pages.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gallery_files.h"
#include "html.h"
#include "timeline.h"

namespace gallery {

// Writes a page for each year, month and day with photos, and the pages of the undated
// photos; `cells` holds the grid cell of every photo, in gallery order.
host::Expected<void> writeTimeline(GalleryFolder& folder, const Timeline& timeline,
                                   const std::vector<html::Markup>& cells);

// The years and the undated photos with their counts, linked from the gallery's folder.
html::Markup yearsList(const Timeline& timeline);

// A dated photo's year, month and day, linked from its page; `dayPage` the part of its day that
// lists it.
html::Markup dateTrail(const host::CaptureTime& time, const std::string& dayPage);

}  // namespace gallery
