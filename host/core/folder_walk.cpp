#include "folder_walk.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "gallery_marker.h"

#ifdef _WIN32
#include <filesystem>
#include <system_error>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>
#endif

namespace host {

namespace {

enum class Kind { Folder, File, Other };

struct Entry {
  std::string name;
  std::string path;
  Kind kind;
};

// What a folder holds but "." and "..", in no order, and why not all of it when the listing
// failed.
struct Listing {
  std::vector<Entry> entries;
  std::optional<std::string> failure;
};

#ifdef _WIN32

// What an entry is, mostly from the type the listing gave, so that few need a look of their own.
Kind kindOf(const std::filesystem::directory_entry& entry) {
  std::error_code ec;
  if (!entry.is_symlink(ec) && entry.is_directory(ec)) return Kind::Folder;
  return entry.is_regular_file(ec) ? Kind::File : Kind::Other;
}

Listing listingOf(const std::string& folder) {
  Listing listing;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    listing.entries.push_back({it->path().filename().string(), it->path().string(), kindOf(*it)});
  }
  if (ec) listing.failure = ec.message();
  return listing;
}

#else

struct Closer {
  void operator()(DIR* dir) const { closedir(dir); }
};

std::string joined(const std::string& folder, const std::string& name) {
  return folder.back() == '/' ? folder + name : folder + '/' + name;
}

// What an entry is, from the type the listing gave when it gave one: a link is followed to a
// file, never to a folder.
Kind kindOf(DIR* dir, const dirent& entry) {
  if (entry.d_type == DT_DIR) return Kind::Folder;
  if (entry.d_type == DT_REG) return Kind::File;
  struct stat status;
  if (entry.d_type == DT_UNKNOWN) {
    if (fstatat(dirfd(dir), entry.d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) return Kind::Other;
    if (S_ISDIR(status.st_mode)) return Kind::Folder;
    if (!S_ISLNK(status.st_mode)) return S_ISREG(status.st_mode) ? Kind::File : Kind::Other;
  } else if (entry.d_type != DT_LNK) {
    return Kind::Other;
  }
  return fstatat(dirfd(dir), entry.d_name, &status, 0) == 0 && S_ISREG(status.st_mode)
             ? Kind::File
             : Kind::Other;
}

Listing listingOf(const std::string& folder) {
  Listing listing;
  errno = 0;
  const std::unique_ptr<DIR, Closer> dir(opendir(folder.c_str()));
  if (!dir) {
    listing.failure = std::strerror(errno);
    return listing;
  }
  errno = 0;
  while (const dirent* entry = readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") {
      listing.entries.push_back({name, joined(folder, name), kindOf(dir.get(), *entry)});
    }
    errno = 0;
  }
  if (errno != 0) listing.failure = std::strerror(errno);
  return listing;
}

#endif

bool isHidden(const std::string& name) {
  return !name.empty() && name[0] == '.';
}

}  // namespace

void walkFolder(const std::string& folder, const FolderWalk& walk) {
  if (holdsGalleryMarker(folder)) return;
  Listing listing = listingOf(folder);
  if (listing.failure) walk.unlisted(folder, *listing.failure);
  std::sort(listing.entries.begin(), listing.entries.end(),
            [](const Entry& a, const Entry& b) { return a.name < b.name; });
  for (Entry& entry : listing.entries) {
    if (entry.kind == Kind::Folder) {
      if (walk.recursive && !isHidden(entry.name)) walkFolder(entry.path, walk);
    } else if (entry.kind == Kind::File) {
      walk.file(std::move(entry.path));
    }
  }
}

}  // namespace host
