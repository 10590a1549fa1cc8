/*
 * Walks a folder tree depth first, with a stack of listings instead of recursive calls. enter
 * lists a folder and pushes it; next takes entries off the top listing until it has a file or a
 * folder not listed whole to return, and walkFolder hands those steps to the caller's two
 * callbacks. The counters cover entries listed but not yet reached: enter adds them and next takes
 * them off, so both must judge an entry by the same walkTakes call.
 */
#include "folder_walk.h"

#include <utility>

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
  FolderCursor cursor(folder, walk.recursive);
  for (std::optional<FolderCursor::Step> step = cursor.next(); step; step = cursor.next()) {
    if (step->unlisted) {
      walk.unlisted(step->path, *step->unlisted);
    } else {
      walk.file(std::move(step->path));
    }
  }
}

// enter already uses open_ and the counters here, which works because they are declared before
// unlistedFirst_ and so built first.
FolderCursor::FolderCursor(const std::string& folder, bool recursive)
    : recursive_(recursive), unlistedFirst_(enter(folder)) {}

std::optional<FolderCursor::Step> FolderCursor::enter(std::string folder) {
  if (holdsGalleryMarker(folder)) return std::nullopt;
  FolderListing listing = listFolder(folder);
  for (const ListedEntry& entry : listing.entries) {
    const Taken taken = walkTakes(entry, recursive_);
    if (taken == Taken::File) ++filesListed_;
    if (taken == Taken::Folder) ++foldersListed_;
  }
  open_.push_back({std::move(folder), std::move(listing.entries)});
  if (listing.failure.empty()) return std::nullopt;
  return Step{open_.back().path, std::move(listing.failure)};
}

std::optional<FolderCursor::Step> FolderCursor::next() {
  if (unlistedFirst_) return std::exchange(unlistedFirst_, std::nullopt);
  while (!open_.empty()) {
    Open& folder = open_.back();
    if (folder.at == folder.entries.size()) {
      open_.pop_back();
      continue;
    }
    const ListedEntry& entry = folder.entries[folder.at++];
    const Taken taken = walkTakes(entry, recursive_);
    // Joined before enter is called: its push onto open_ may move the stack's elements and leave
    // folder and entry dangling.
    std::string path = joined(folder.path, entry.name);
    if (taken == Taken::Folder) {
      --foldersListed_;
      if (std::optional<Step> unlisted = enter(std::move(path))) return unlisted;
    } else if (taken == Taken::File) {
      --filesListed_;
      return Step{std::move(path), std::nullopt};
    }
  }
  return std::nullopt;
}

}  // namespace host
