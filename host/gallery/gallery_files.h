// The gallery's folder and the files in it: what may be written there, how, and what is removed.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>

namespace gallery {

// A gallery that cannot be written: the folder is refused, or a file in it cannot be written.
struct GalleryError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The path from the root, with no "." or ".." in it: the path a browser resolves a relative link
// against, for a page opened by the name the user gave.
std::string absolutePath(const std::string& path);

// Reads the whole of a regular file of at most `limit` bytes into `bytes` (whose memory is
// used again), or gives false and the cause.
bool readWholeFile(const std::string& path, std::uint64_t limit, std::string& bytes,
                   std::string& cause);

// Writes `bytes` to a temporary file beside `path` and renames it to `path`, so that the file is
// whole or absent, never in part. Throws GalleryError naming the file and the cause.
void writeFileAtomically(const std::string& path, std::string_view bytes);

// The folder a gallery is written to. It holds a marker file of its own, so that a rerun
// recognises an earlier gallery and nothing else is ever written over or removed.
class GalleryFolder {
 public:
  // Creates the folder when it does not exist; takes an empty one or an earlier gallery, and
  // throws GalleryError for anything else (a file, a folder with other things in it).
  explicit GalleryFolder(const std::string& dir);

  const std::string& dir() const { return dir_; }
  std::string pathOf(std::string_view relative) const;
  bool holds(std::string_view relative) const;

  // Writes a page or other file of the site, unless it holds these bytes already, and counts it
  // as part of this run's site.
  void write(const std::string& relative, std::string_view bytes);

  // Removes, in the gallery's sub-folders, every file with a name of the gallery's own kinds
  // that is neither in `kept` (relative paths) nor written by this run; returns how many.
  std::size_t removeAllBut(const std::set<std::string>& kept) const;

 private:
  std::string dir_;
  std::set<std::string> written_;
  std::string earlier_;  // the file a write would replace
};

// The sub-folders of a gallery: photo pages, value pages, level pages, thumbnails.
inline constexpr std::string_view kPhotoPages = "p";
inline constexpr std::string_view kValuePages = "v";
inline constexpr std::string_view kLevelPages = "l";
inline constexpr std::string_view kThumbnails = "thumbs";

}  // namespace gallery
