#include "gallery_files.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/file_bytes.h"
#include "core/gallery_marker.h"

namespace gallery {

namespace fs = std::filesystem;
using host::Error;
using host::ErrorKind;
using host::Expected;

namespace {

const std::string kMarker(host::kGalleryMarker);
const std::string kLock = kMarker + ".lock";
// What the marker held before it listed the files: the whole of it, one line.
constexpr std::string_view kFirstVersion =
    "An exifac gallery: exifac html may replace what is here.\n";
// The manifest's first line; a line for each file the gallery's runs wrote follows.
constexpr std::string_view kManifestHeading =
    "An exifac gallery, version 2: exifac html replaces or removes the files listed below and "
    "nothing else.\n";
constexpr std::uint64_t kMostManifestBytes = std::uint64_t{1} << 30;
constexpr std::array<std::string_view, 7> kSubFolders = {
    kPhotoPages, kValuePages, kLevelPages, kThumbnails, kTimelinePages, kDisplayCopies, kOriginals};
constexpr std::array<std::string_view, 3> kTopFiles = {"index.html", "style.css", "icon.svg"};

template <std::size_t n>
bool isOneOf(const std::array<std::string_view, n>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The names the gallery gives the files of its sub-folders: lowercase hex digits, letters and
// dashes, with one of its extensions; with `temporaries`, those of the files written before they
// are renamed as well.
bool isGalleryName(std::string_view name, bool temporaries) {
  const std::size_t dot = name.find('.');
  if (dot == 0 || dot == std::string_view::npos) return false;
  for (std::size_t i = 0; i < dot; ++i) {
    const char c = name[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '-')) return false;
  }
  const std::string_view extension = name.substr(dot);
  constexpr std::array<std::string_view, 4> kinds = {".html", ".jpg", ".none", ".part"};
  if (isOneOf(kinds, extension)) return true;
  constexpr std::string_view temporary = ".tmp";
  return temporaries && extension.size() > temporary.size() &&
         extension.substr(extension.size() - temporary.size()) == temporary &&
         isOneOf(kinds, extension.substr(0, extension.size() - temporary.size()));
}

// Whether a manifest may list `relative`: a file the gallery writes, in its folder or in one of
// its sub-folders.
bool isSiteFile(std::string_view relative) {
  const std::size_t slash = relative.find('/');
  if (slash == std::string_view::npos) return isOneOf(kTopFiles, relative);
  return isOneOf(kSubFolders, relative.substr(0, slash)) &&
         isGalleryName(relative.substr(slash + 1), false);
}

// The names a manifest lists, sorted; false when `bytes` is no manifest.
bool parseManifest(std::string_view bytes, std::vector<std::string>& names) {
  if (bytes.substr(0, kManifestHeading.size()) != kManifestHeading) return false;
  for (std::size_t at = kManifestHeading.size(); at < bytes.size();) {
    const std::size_t end = bytes.find('\n', at);
    if (end == std::string_view::npos || !isSiteFile(bytes.substr(at, end - at))) return false;
    names.emplace_back(bytes.substr(at, end - at));
    at = end + 1;
  }
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return true;
}

struct Marker {
  std::string bytes;  // empty: none yet
  std::vector<std::string> listed;
  bool firstVersion = false;
};

Error refused(std::string message) {
  return {ErrorKind::Refused, std::move(message)};
}

// The folder's marker, read and checked: none in a folder that is empty but for the lock, a
// manifest or the first version's line in an earlier gallery; refused otherwise.
Expected<Marker> markerOf(const host::OwnedFolder& root) {
  Marker marker;
  const Expected<host::ReadEnd> ended = root.read(kMarker, kMostManifestBytes, marker.bytes);
  if (!ended) return ended.error();
  const host::WholeRead read = ended->how;
  if (read == host::WholeRead::NotOpened && ended->cause == ENOENT) {
    const Expected<std::vector<host::FolderEntry>> entries = root.entries();
    if (!entries) return entries.error();
    for (const host::FolderEntry& entry : *entries) {
      if (entry.name != kLock) {
        return refused(root.path() + ": holds files that are not an earlier gallery (it has no " +
                       kMarker + "); name a new or empty folder");
      }
    }
    return marker;
  }
  if (read != host::WholeRead::Read && read != host::WholeRead::TooLarge) {
    return refused("cannot read " + root.pathOf(kMarker) + ": " + std::strerror(ended->cause));
  }
  marker.firstVersion = read == host::WholeRead::Read && marker.bytes == kFirstVersion;
  if (!marker.firstVersion &&
      (read != host::WholeRead::Read || !parseManifest(marker.bytes, marker.listed))) {
    return refused(root.pathOf(kMarker) +
                   ": not the manifest of a gallery of exifac html; nothing in the folder is "
                   "touched; name a new or empty folder");
  }
  return marker;
}

// The lock of a folder that is new, empty or an earlier gallery: no other folder gets a file.
Expected<host::catalogue::LockFile> lockOf(const host::OwnedFolder& root,
                                           const host::catalogue::LockFile::Waiting& waiting) {
  if (const Expected<Marker> marker = markerOf(root); !marker) return marker.error();
  return host::catalogue::LockFile::take(root, kLock, waiting);
}

}  // namespace

std::string resolvedPath(const std::string& path) {
  const fs::path named(path);
  fs::path folder = named.parent_path();
  if (folder.empty()) folder = ".";
  std::error_code error;
  const fs::path followed = fs::weakly_canonical(fs::absolute(folder, error), error);
  if (error) {
    const fs::path absolute = fs::absolute(named, error);  // no current folder: as named
    return (error ? named : absolute).lexically_normal().string();
  }
  return (followed / named.filename()).string();
}

Expected<GalleryFolder> GalleryFolder::open(const std::string& dir,
                                            const host::catalogue::LockFile::Waiting& waiting) {
  Expected<host::OwnedFolder> root = host::OwnedFolder::open(dir, true);
  if (!root) return root.error();
  Expected<host::catalogue::LockFile> lock = lockOf(*root, waiting);
  if (!lock) return lock.error();
  GalleryFolder folder(std::move(*root), std::move(*lock));
  if (const Expected<void> taken = folder.takeManifest(); !taken) return taken.error();
  return Expected<GalleryFolder>(std::move(folder));
}

GalleryFolder::GalleryFolder(host::OwnedFolder root, host::catalogue::LockFile lock)
    : root_(std::move(root)), lock_(std::move(lock)) {}

// Reads the manifest as it is now that no other run writes, and opens the sub-folders.
Expected<void> GalleryFolder::takeManifest() {
  Expected<Marker> marker = markerOf(root_);
  if (!marker) return marker.error();
  if (marker->bytes.empty()) {
    marker->bytes = kManifestHeading;
    const Expected<void> written = root_.replace(kMarker, marker->bytes);
    if (!written) return written;
  }
  for (const std::string_view sub : kSubFolders) {
    Expected<host::OwnedFolder> folder = root_.folder(std::string(sub));
    if (!folder) return folder.error();
    subFolders_.push_back(std::move(*folder));
  }
  if (marker->firstVersion) {
    Expected<std::vector<std::string>> files = filesOfFirstVersion();
    if (!files) return files.error();
    listed_ = std::move(*files);
  } else {
    listed_ = std::move(marker->listed);
  }
  marker_ = std::move(marker->bytes);
  return {};
}

Expected<bool> GalleryFolder::holds(std::string_view relative) const {
  const auto located = locate(relative);
  if (!located) return located.error();
  return located->first->holdsFile(located->second);
}

Expected<std::optional<std::string>> GalleryFolder::read(std::string_view relative,
                                                         std::size_t most, bool start) const {
  const auto located = locate(relative);
  if (!located) return located.error();
  const Expected<bool> held = located->first->holdsFile(located->second);
  if (!held) return held.error();
  if (!*held) return std::optional<std::string>();
  std::string bytes;
  const Expected<host::ReadEnd> read = located->first->read(located->second, most, bytes, start);
  if (!read) return read.error();
  return std::optional<std::string>(std::move(bytes));
}

Expected<void> GalleryFolder::write(const std::string& relative, std::string_view bytes) {
  const auto located = locate(relative);
  if (!located) return located.error();
  // A page that a rerun makes again as it was is left as it is: reading it costs the system
  // less than replacing it, and a library that changed little changes little on disk.
  const auto& [folder, name] = *located;
  const Expected<host::ReadEnd> read = folder->read(name, bytes.size(), earlier_);
  if (!read) return read.error();
  if (read->how != host::WholeRead::Read || earlier_ != bytes) {
    if (const Expected<void> written = folder->replace(name, bytes); !written) return written;
  }
  written_.insert(relative);
  return {};
}

Expected<void> GalleryFolder::place(const std::string& relative, std::string_view bytes) const {
  const auto located = locate(relative);
  if (!located) return located.error();
  return located->first->replace(located->second, bytes);
}

Expected<void> GalleryFolder::placeCopy(const std::string& relative,
                                        const std::string& from) const {
  const auto located = locate(relative);
  if (!located) return located.error();
  return located->first->copyIn(located->second, from);
}

Expected<std::size_t> GalleryFolder::finish(const std::set<std::string>& inUse) {
  std::set<std::string> site = written_;
  site.insert(inUse.begin(), inUse.end());
  std::size_t removed = 0;
  for (const std::string& relative : listed_) {
    if (site.count(relative)) continue;
    const auto located = locate(relative);
    if (!located) return located.error();
    const Expected<bool> gone = located->first->remove(located->second);
    if (!gone) return gone.error();
    if (*gone) ++removed;
  }
  std::string manifest(kManifestHeading);
  for (const std::string& relative : site) manifest += relative + '\n';
  if (manifest == marker_) return removed;
  const Expected<void> listed = root_.replace(kMarker, manifest);
  if (!listed) return listed.error();
  return removed;
}

Expected<std::pair<const host::OwnedFolder*, std::string>> GalleryFolder::locate(
    std::string_view relative) const {
  const std::size_t slash = relative.find('/');
  if (slash == std::string_view::npos) {
    return std::pair<const host::OwnedFolder*, std::string>(&root_, relative);
  }
  const auto sub = std::find(kSubFolders.begin(), kSubFolders.end(), relative.substr(0, slash));
  if (sub == kSubFolders.end()) {
    return Error{ErrorKind::NotWritten, "not a file of the gallery: " + std::string(relative)};
  }
  return std::pair<const host::OwnedFolder*, std::string>(
      &subFolders_[static_cast<std::size_t>(sub - kSubFolders.begin())],
      relative.substr(slash + 1));
}

// A gallery of the first version lists no files: those of its sub-folders with names of the
// gallery's kinds are taken as its manifest, once, and the manifest that replaces its marker
// lists what the run keeps.
Expected<std::vector<std::string>> GalleryFolder::filesOfFirstVersion() const {
  std::vector<std::string> files;
  for (std::size_t i = 0; i < kSubFolders.size(); ++i) {
    const Expected<std::vector<host::FolderEntry>> entries = subFolders_[i].entries();
    if (!entries) return entries.error();
    for (const host::FolderEntry& entry : *entries) {
      if (entry.kind == host::EntryKind::File && isGalleryName(entry.name, true)) {
        files.push_back(std::string(kSubFolders[i]) + "/" + entry.name);
      }
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace gallery
