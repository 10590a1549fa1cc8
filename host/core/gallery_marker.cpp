/*
 * Looks for the marker's own entry without following a link, so that a link of that name counts
 * even when its target is gone.
 */
#include "gallery_marker.h"

#include <filesystem>
#include <system_error>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace host {

bool holdsGalleryMarker(const std::string& folder) {
  std::error_code error;
  const std::filesystem::path marker = std::filesystem::path(folder) / kGalleryMarker;
  return std::filesystem::exists(std::filesystem::symlink_status(marker, error));
}

#ifndef _WIN32
bool holdsGalleryMarkerAt(int folderFd) {
  struct stat status;
  // A lookup that fails for whatever reason counts as no marker.
  return fstatat(folderFd, std::string(kGalleryMarker).c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
}
#endif

}  // namespace host
