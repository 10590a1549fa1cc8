#include "folder_walk.h"

#include "folder_listing.h"
#include "gallery_marker.h"
#include "walk_rule.h"

#ifdef _WIN32
#include <filesystem>
#endif

namespace host {

namespace {

// The path of an entry as the system's own joining makes it.
std::string joined(const std::string& folder, const std::string& name) {
#ifdef _WIN32
  return (std::filesystem::path(folder) / name).string();
#else
  return folder.back() == '/' ? folder + name : folder + '/' + name;
#endif
}

}  // namespace

void walkFolder(const std::string& folder, const FolderWalk& walk) {
  if (holdsGalleryMarker(folder)) return;
  const FolderListing listing = listFolder(folder);
  if (!listing.failure.empty()) walk.unlisted(folder, listing.failure);
  for (const ListedEntry& entry : listing.entries) {
    const Taken taken = walkTakes(entry, walk.recursive);
    if (taken == Taken::Folder) walkFolder(joined(folder, entry.name), walk);
    if (taken == Taken::File) walk.file(joined(folder, entry.name));
  }
}

}  // namespace host
