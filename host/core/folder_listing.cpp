#include "folder_listing.h"

#include <algorithm>

#include "path_order.h"

#ifdef _WIN32
#include <filesystem>
#include <system_error>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#endif

namespace host {

namespace {

void sortByPath(std::vector<ListedEntry>& entries) {
  std::sort(entries.begin(), entries.end(), [](const ListedEntry& a, const ListedEntry& b) {
    return catalogue::pathLess(a.name, b.name);
  });
}

#ifdef _WIN32

// What an entry is, mostly from the type the listing gave, so that few need a look of their own.
ListedKind kindOf(const std::filesystem::directory_entry& entry, Links links) {
  std::error_code ec;
  const bool link = entry.is_symlink(ec);
  if (link && links == Links::Keep) return ListedKind::Link;
  if (!link && entry.is_directory(ec)) return ListedKind::Folder;
  return entry.is_regular_file(ec) ? ListedKind::File : ListedKind::Other;
}

#else

struct Closer {
  void operator()(DIR* dir) const { closedir(dir); }
};

// Whether the entry, a link followed, is a regular file.
bool isRegular(int dir, const char* name) {
  struct stat status;
  return fstatat(dir, name, &status, 0) == 0 && S_ISREG(status.st_mode);
}

// What an entry is itself, from the type the listing gave when it gave one.
ListedKind ownKindOf(int dir, const dirent& entry) {
  switch (entry.d_type) {
    case DT_DIR:
      return ListedKind::Folder;
    case DT_REG:
      return ListedKind::File;
    case DT_LNK:
      return ListedKind::Link;
    case DT_UNKNOWN:
      break;
    default:
      return ListedKind::Other;
  }
  struct stat status;
  if (fstatat(dir, entry.d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) return ListedKind::Other;
  if (S_ISDIR(status.st_mode)) return ListedKind::Folder;
  if (S_ISREG(status.st_mode)) return ListedKind::File;
  return S_ISLNK(status.st_mode) ? ListedKind::Link : ListedKind::Other;
}

ListedKind kindOf(int dir, const dirent& entry, Links links) {
  const ListedKind own = ownKindOf(dir, entry);
  if (own != ListedKind::Link || links == Links::Keep) return own;
  return isRegular(dir, entry.d_name) ? ListedKind::File : ListedKind::Other;
}

#endif

}  // namespace

#ifdef _WIN32

FolderListing listFolder(const std::string& path, Links links) {
  FolderListing listing;
  std::error_code ec;
  std::filesystem::directory_iterator it(path, ec);
  listing.opened = !ec;
  for (const std::filesystem::directory_iterator end; !ec && it != end; it.increment(ec)) {
    listing.entries.push_back({it->path().filename().string(), kindOf(*it, links)});
  }
  if (ec) listing.failure = ec.message();
  sortByPath(listing.entries);
  return listing;
}

#else

FolderListing listFolder(const Descriptor& folder, Links links) {
  FolderListing listing;
  // The stream reads through an open file of its own, so that the caller's descriptor stays open
  // and a second listing starts from the first entry again.
  Descriptor own(openat(folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  const std::unique_ptr<DIR, Closer> dir(own.valid() ? fdopendir(own.get()) : nullptr);
  if (!dir) {
    listing.failure = std::strerror(errno);
    return listing;
  }
  own.release();
  listing.opened = true;
  errno = 0;
  while (const dirent* entry = readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") {
      listing.entries.push_back({std::string(name), kindOf(dirfd(dir.get()), *entry, links)});
    }
    errno = 0;
  }
  if (errno != 0) listing.failure = std::strerror(errno);
  sortByPath(listing.entries);
  return listing;
}

FolderListing listFolder(const std::string& path, Links links) {
  const Descriptor folder(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.valid()) {
    FolderListing listing;
    listing.failure = std::strerror(errno);
    return listing;
  }
  return listFolder(folder, links);
}

#endif

}  // namespace host
