// The gallery's folder and the files in it: what may be written there, how, and what is removed.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "catalogue/lock_file.h"
#include "core/expected.h"
#include "core/owned_folder.h"

namespace gallery {

// The path of the file at `path` as the system finds it: the links and ".." of its folders
// followed in turn (a ".." after a link leads up from where the link leads), its own name kept.
// The path a browser resolves a page's relative link against.
std::string resolvedPath(const std::string& path);

// The folder a gallery is written to. Its marker file (host::kGalleryMarker) is the gallery's
// manifest: the names of the files its runs wrote there, the only ones a rerun replaces or
// removes. Every file is reached through the folder opened once, never through a link. A file
// that cannot be written fails as NotWritten; a link or anything else in place of one of the
// gallery's own folders or files is Refused.
class GalleryFolder {
 public:
  // Opens the folder `dir`, made when missing, and takes its lock, calling `waiting` with the
  // holder's process id first when another run holds it. Takes an empty folder or an earlier
  // gallery; refuses anything else (a file, a folder with other things in it, a marker that is
  // no manifest).
  static host::Expected<GalleryFolder> open(const std::string& dir,
                                            const host::catalogue::LockFile::Waiting& waiting);

  // The folder as named, and as the system resolved it.
  const std::string& dir() const { return root_.path(); }
  const std::string& realDir() const { return root_.realPath(); }

  // Whether the gallery holds the file `relative`.
  host::Expected<bool> holds(std::string_view relative) const;
  // The bytes of the gallery's file `relative`, at most `most` of them (none of a longer file,
  // or with `start` its first `most`); none when it holds no such file. Safe on several threads
  // at once.
  host::Expected<std::optional<std::string>> read(std::string_view relative, std::size_t most,
                                                  bool start = false) const;

  // Writes a page or other file of the site, unless it holds these bytes already, and counts it
  // as part of this run's site.
  host::Expected<void> write(const std::string& relative, std::string_view bytes);
  // Writes a file of the site that is not there yet; safe on several threads at once.
  host::Expected<void> place(const std::string& relative, std::string_view bytes) const;
  // Places a copy of the file at `from` as place does, read and written a piece at a time.
  host::Expected<void> placeCopy(const std::string& relative, const std::string& from) const;

  // Ends the run: removes the files of the manifest that are neither written by this run nor in
  // `inUse` (relative paths of files the site holds), lists the rest as the new manifest when it
  // changed, and returns how many files were removed.
  host::Expected<std::size_t> finish(const std::set<std::string>& inUse);

 private:
  GalleryFolder(host::OwnedFolder root, host::catalogue::LockFile lock);
  host::Expected<void> takeManifest();
  host::Expected<std::pair<const host::OwnedFolder*, std::string>> locate(
      std::string_view relative) const;
  host::Expected<std::vector<std::string>> filesOfFirstVersion() const;

  host::OwnedFolder root_;
  host::catalogue::LockFile lock_;
  std::vector<host::OwnedFolder> subFolders_;  // in the order of kSubFolders
  std::vector<std::string> listed_;            // the manifest as this run found it, sorted
  std::string marker_;                         // its bytes as read or written
  std::set<std::string> written_;
  std::string earlier_;  // the file a write would replace
};

// The sub-folders of a gallery: photo pages, value pages, level pages, thumbnails, the
// timeline's pages, display copies, copies of originals.
inline constexpr std::string_view kPhotoPages = "p";
inline constexpr std::string_view kValuePages = "v";
inline constexpr std::string_view kLevelPages = "l";
inline constexpr std::string_view kThumbnails = "thumbs";
inline constexpr std::string_view kTimelinePages = "t";
inline constexpr std::string_view kDisplayCopies = "display";
inline constexpr std::string_view kOriginals = "originals";

}  // namespace gallery
