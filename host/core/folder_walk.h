// The one walk of folders that the tool's commands share: a folder's entries in path order
// (path_order.h), those walkTakes takes (walk_rule.h), each sub-folder's files at its place when
// the walk is recursive, and a folder that holds a gallery's marker passed over. A link to a
// folder is no folder to the walk, so that no loop of links can trap it; a link to a file is
// the file.
#pragma once

#include <functional>
#include <string>

namespace host {

struct FolderWalk {
  bool recursive = false;
  // Each photo taken, its path the folder's joined with its name, in order.
  std::function<void(std::string path)> file;
  // A folder not listed whole, and why: what was listed of it is walked all the same.
  std::function<void(const std::string& folder, const std::string& cause)> unlisted;
};

void walkFolder(const std::string& folder, const FolderWalk& walk);

}  // namespace host
