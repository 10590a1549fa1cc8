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
constexpr std::array<std::string_view, 4> kSubFolders = {kPhotoPages, kValuePages, kLevelPages,
                                                         kThumbnails};
constexpr std::array<std::string_view, 2> kTopFiles = {"index.html", "style.css"};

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
  constexpr std::array<std::string_view, 3> kinds = {".html", ".jpg", ".none"};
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

// The answer of the owned folder, or its failure thrown as the gallery's.
template <typename T>
T taken(host::Expected<T> answer) {
  if (!answer) throw GalleryError(answer.error().message, answer.error().kind);
  return std::move(*answer);
}

void taken(const host::Expected<void>& done) {
  if (!done) throw GalleryError(done.error().message, done.error().kind);
}

// The folder's marker, read and checked: none in a folder that is empty but for the lock, a
// manifest or the first version's line in an earlier gallery. Throws GalleryError otherwise.
Marker markerOf(const host::OwnedFolder& root) {
  Marker marker;
  int cause = 0;
  const host::WholeRead read = taken(root.read(kMarker, kMostManifestBytes, marker.bytes, cause));
  if (read == host::WholeRead::NotOpened && cause == ENOENT) {
    for (const host::FolderEntry& entry : taken(root.entries())) {
      if (entry.name != kLock) {
        throw GalleryError(root.path() +
                           ": holds files that are not an earlier gallery (it has no " + kMarker +
                           "); name a new or empty folder");
      }
    }
    return marker;
  }
  if (read != host::WholeRead::Read && read != host::WholeRead::TooLarge) {
    throw GalleryError("cannot read " + root.pathOf(kMarker) + ": " + std::strerror(cause));
  }
  marker.firstVersion = read == host::WholeRead::Read && marker.bytes == kFirstVersion;
  if (!marker.firstVersion &&
      (read != host::WholeRead::Read || !parseManifest(marker.bytes, marker.listed))) {
    throw GalleryError(root.pathOf(kMarker) +
                       ": not the manifest of a gallery of exifac html; nothing in the folder is "
                       "touched; name a new or empty folder");
  }
  return marker;
}

// The folder the user named; one that is no folder is refused as any other that is no gallery.
host::OwnedFolder openRoot(const std::string& dir) {
  return taken(host::OwnedFolder::open(dir, true));
}

// The lock of a folder that is new, empty or an earlier gallery: no other folder gets a file.
host::catalogue::LockFile lockOf(const host::OwnedFolder& root,
                                 const host::catalogue::LockFile::Waiting& waiting) {
  markerOf(root);
  return taken(host::catalogue::LockFile::take(root, kLock, waiting));
}

}  // namespace

std::string resolvedPath(const std::string& path) {
  const fs::path named(path);
  fs::path folder = named.parent_path();
  if (folder.empty()) folder = ".";
  std::error_code error;
  const fs::path followed = fs::weakly_canonical(fs::absolute(folder, error), error);
  if (error) return fs::absolute(named).lexically_normal().string();
  return (followed / named.filename()).string();
}

GalleryFolder::GalleryFolder(const std::string& dir,
                             const host::catalogue::LockFile::Waiting& waiting)
    : root_(openRoot(dir)), lock_(lockOf(root_, waiting)) {
  Marker marker = markerOf(root_);  // as it is now that no other run writes
  if (marker.bytes.empty()) {
    marker.bytes = kManifestHeading;
    taken(root_.replace(kMarker, marker.bytes));
  }
  for (const std::string_view sub : kSubFolders) {
    subFolders_.push_back(taken(root_.folder(std::string(sub))));
  }
  listed_ = marker.firstVersion ? filesOfFirstVersion() : std::move(marker.listed);
  marker_ = std::move(marker.bytes);
}

bool GalleryFolder::holds(std::string_view relative) const {
  const auto [folder, name] = locate(relative);
  return taken(folder->holdsFile(name));
}

void GalleryFolder::write(const std::string& relative, std::string_view bytes) {
  // A page that a rerun makes again as it was is left as it is: reading it costs the system
  // less than replacing it, and a library that changed little changes little on disk.
  const auto [folder, name] = locate(relative);
  int cause = 0;
  if (taken(folder->read(name, bytes.size(), earlier_, cause)) != host::WholeRead::Read ||
      earlier_ != bytes) {
    taken(folder->replace(name, bytes));
  }
  written_.insert(relative);
}

void GalleryFolder::place(const std::string& relative, std::string_view bytes) const {
  const auto [folder, name] = locate(relative);
  taken(folder->replace(name, bytes));
}

std::size_t GalleryFolder::finish(const std::set<std::string>& inUse) {
  std::set<std::string> site = written_;
  site.insert(inUse.begin(), inUse.end());
  std::size_t removed = 0;
  for (const std::string& relative : listed_) {
    if (site.count(relative)) continue;
    const auto [folder, name] = locate(relative);
    if (taken(folder->remove(name))) ++removed;
  }
  std::string manifest(kManifestHeading);
  for (const std::string& relative : site) manifest += relative + '\n';
  if (manifest != marker_) taken(root_.replace(kMarker, manifest));
  return removed;
}

std::pair<const host::OwnedFolder*, std::string> GalleryFolder::locate(
    std::string_view relative) const {
  const std::size_t slash = relative.find('/');
  if (slash == std::string_view::npos) return {&root_, std::string(relative)};
  const auto sub = std::find(kSubFolders.begin(), kSubFolders.end(), relative.substr(0, slash));
  if (sub == kSubFolders.end()) {
    throw GalleryError("not a file of the gallery: " + std::string(relative));
  }
  return {&subFolders_[static_cast<std::size_t>(sub - kSubFolders.begin())],
          std::string(relative.substr(slash + 1))};
}

// A gallery of the first version lists no files: those of its sub-folders with names of the
// gallery's kinds are taken as its manifest, once, and the manifest that replaces its marker
// lists what the run keeps.
std::vector<std::string> GalleryFolder::filesOfFirstVersion() const {
  std::vector<std::string> files;
  for (std::size_t i = 0; i < kSubFolders.size(); ++i) {
    for (const host::FolderEntry& entry : taken(subFolders_[i].entries())) {
      if (entry.kind == host::EntryKind::File && isGalleryName(entry.name, true)) {
        files.push_back(std::string(kSubFolders[i]) + "/" + entry.name);
      }
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace gallery
