// The one walk of folders that the tool's commands share: a folder's entries in path order
// (path_order.h), those walkTakes takes (walk_rule.h), each sub-folder's files at its place when
// the walk is recursive, and a folder that holds a gallery's marker passed over. A link to a
// folder is no folder to the walk, so that no loop of links can trap it; a link to a file is
// the file.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "folder_listing.h"

namespace host {

struct FolderWalk {
  bool recursive = false;
  // Each photo taken, its path the folder's joined with its name, in order.
  std::function<void(std::string path)> file;
  // A folder not listed whole, and why: what was listed of it is walked all the same.
  std::function<void(const std::string& folder, const std::string& cause)> unlisted;
};

void walkFolder(const std::string& folder, const FolderWalk& walk);

// The same walk a step at a time, each folder listed only once the walk reaches it, so that it
// holds no more than the listings of the folders it is in.
class FolderCursor {
 public:
  struct Step {
    std::string path;
    std::optional<std::string> unlisted;  // set: the folder at `path` was not listed whole, why
  };

  FolderCursor(const std::string& folder, bool recursive);

  // The next photo, or folder not listed whole; none once the walk is over.
  std::optional<Step> next();
  // The files listed that are still to come.
  std::size_t filesListed() const { return filesListed_; }
  // Whether folders listed are still to be walked, whose files are not counted yet.
  bool foldersListed() const { return foldersListed_ > 0; }

 private:
  struct Open {
    std::string path;
    std::vector<ListedEntry> entries;
    std::size_t at = 0;
  };

  std::optional<Step> enter(std::string folder);

  const bool recursive_;
  std::vector<Open> open_;  // the folders the walk is in, outermost first
  std::size_t filesListed_ = 0;
  std::size_t foldersListed_ = 0;
  std::optional<Step> unlistedFirst_;  // the folder walked, when it was not listed whole
};

}  // namespace host
