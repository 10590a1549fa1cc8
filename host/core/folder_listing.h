// One folder's entries, in the order the tool lists files: the one layer under the tool's walk,
// the index's scan and the folders the tool writes in, by readdir on POSIX and std::filesystem on
// Windows. A link to a folder is never a folder here, so that no loop of links can trap a walk.
#pragma once

#include <string>
#include <vector>

#ifndef _WIN32
#include "descriptor.h"
#endif

namespace host {

enum class ListedKind { Folder, File, Link, Other };

// What a listing makes of a link: a walk takes a link to a regular file as the file; a folder the
// tool writes in keeps every link a link, to refuse it.
enum class Links { FollowToFiles, Keep };

struct ListedEntry {
  std::string name;
  ListedKind kind;
};

struct FolderListing {
  bool opened = false;               // false: the folder could not be listed at all
  std::vector<ListedEntry> entries;  // but "." and "..", sorted by pathLess
  std::string failure;               // why it was not listed whole; empty when it was
};

// The folder at `path`, a link in its place followed.
FolderListing listFolder(const std::string& path, Links links = Links::FollowToFiles);

#ifndef _WIN32
// The folder open as `folder`, which stays open for the caller's openat and fstatat.
FolderListing listFolder(const Descriptor& folder, Links links = Links::FollowToFiles);
#endif

}  // namespace host
