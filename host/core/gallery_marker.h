// The file that marks a folder as a gallery that exifac html writes. Every walk of folders passes
// over a folder that holds one, so that no command reads a gallery's own pictures as photos.
#pragma once

#include <string>
#include <string_view>

namespace host {

inline constexpr std::string_view kGalleryMarker = ".exifac-gallery";

// Whether the folder at `folder` holds an entry named kGalleryMarker, of any kind.
bool holdsGalleryMarker(const std::string& folder);

#ifndef _WIN32
// The same for a folder open as `folderFd`, looked up relative to it.
bool holdsGalleryMarkerAt(int folderFd);
#endif

}  // namespace host
