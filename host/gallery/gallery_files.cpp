#include "gallery_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "file_bytes.h"
#include "gallery_marker.h"

namespace gallery {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kMarker = host::kGalleryMarker;
constexpr std::string_view kMarkerText =
    "An exifac gallery: exifac html may replace what is here.\n";
constexpr std::array<std::string_view, 4> kSubFolders = {kPhotoPages, kValuePages, kLevelPages,
                                                         kThumbnails};

// Closes a descriptor once, however the read or write ends.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  // Closes now; false when the system reports that the written bytes did not all arrive.
  bool close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

std::string causeOf(int error) {
  return std::strerror(error);
}

// The names the gallery gives its files: lowercase hex digits, letters and dashes, with one of
// its extensions. Nothing else in a gallery's folder is ever removed.
bool isGalleryName(const std::string& name) {
  const std::size_t dot = name.find('.');
  if (dot == 0 || dot == std::string::npos) return false;
  for (std::size_t i = 0; i < dot; ++i) {
    const char c = name[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '-')) return false;
  }
  const std::string extension = name.substr(dot);
  for (const char* ours : {".html", ".jpg", ".none", ".jpg.tmp", ".html.tmp", ".none.tmp"}) {
    if (extension == ours) return true;
  }
  return false;
}

bool isEmptyFolder(const fs::path& dir) {
  return fs::directory_iterator(dir) == fs::directory_iterator();
}

}  // namespace

std::string absolutePath(const std::string& path) {
  return fs::absolute(fs::path(path)).lexically_normal().string();
}

bool readWholeFile(const std::string& path, std::uint64_t limit, std::string& bytes,
                   std::string& cause) {
  int error = 0;
  switch (host::readRegularFile(path, limit, bytes, error)) {
    case host::WholeRead::Read:
    case host::WholeRead::Shortened:  // shortened meanwhile: what is there
      return true;
    case host::WholeRead::TooLarge:
      cause = "larger than the limit of " + std::to_string(limit >> 20) + " MiB";
      return false;
    case host::WholeRead::NotRegular:
      cause = "not a regular file";
      return false;
    case host::WholeRead::NotOpened:
    case host::WholeRead::NotExamined:
    case host::WholeRead::Failed:
      break;
  }
  cause = "not readable: " + causeOf(error);
  return false;
}

void writeFileAtomically(const std::string& path, std::string_view bytes) {
  const std::string temporary = path + ".tmp";
  const auto fail = [&](int error) {
    ::unlink(temporary.c_str());
    throw GalleryError("cannot write " + path + ": " + causeOf(error));
  };
  Descriptor file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (file.get() < 0) throw GalleryError("cannot write " + path + ": " + causeOf(errno));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::write(file.get(), bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) fail(errno);
    done += static_cast<std::size_t>(put);
  }
  if (!file.close()) fail(errno);
  if (::rename(temporary.c_str(), path.c_str()) != 0) fail(errno);
}

GalleryFolder::GalleryFolder(const std::string& dir) : dir_(dir) {
  std::error_code error;
  const fs::path root(dir);
  const fs::file_status status = fs::status(root, error);
  if (fs::exists(status) && !fs::is_directory(status)) {
    throw GalleryError(dir + ": not a folder");
  }
  if (!fs::exists(status)) {
    fs::create_directories(root, error);
    if (error) throw GalleryError("cannot make the folder " + dir + ": " + error.message());
  } else if (!fs::is_regular_file(root / kMarker) && !isEmptyFolder(root)) {
    throw GalleryError(dir + ": holds files that are not an earlier gallery (it has no " +
                       std::string(kMarker) + "); name a new or empty folder");
  }
  if (!holds(kMarker)) writeFileAtomically(pathOf(kMarker), kMarkerText);
  for (const std::string_view sub : kSubFolders) {
    fs::create_directories(root / sub, error);
    if (error) throw GalleryError("cannot make the folder " + pathOf(sub) + ": " + error.message());
  }
}

std::string GalleryFolder::pathOf(std::string_view relative) const {
  return (fs::path(dir_) / relative).string();
}

bool GalleryFolder::holds(std::string_view relative) const {
  std::error_code error;
  return fs::is_regular_file(pathOf(relative), error);
}

void GalleryFolder::write(const std::string& relative, std::string_view bytes) {
  // A page that a rerun makes again as it was is left as it is: reading it costs the system
  // less than replacing it, and a library that changed little changes little on disk.
  const std::string path = pathOf(relative);
  std::string cause;
  if (!readWholeFile(path, bytes.size(), earlier_, cause) || earlier_ != bytes) {
    writeFileAtomically(path, bytes);
  }
  written_.insert(relative);
}

std::size_t GalleryFolder::removeAllBut(const std::set<std::string>& kept) const {
  std::size_t removed = 0;
  for (const std::string_view sub : kSubFolders) {
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(pathOf(sub), error)) {
      const std::string name = entry.path().filename().string();
      const std::string relative = std::string(sub) + "/" + name;
      if (!entry.is_regular_file(error) || !isGalleryName(name) || kept.count(relative) ||
          written_.count(relative)) {
        continue;
      }
      if (fs::remove(entry.path(), error)) ++removed;
    }
  }
  return removed;
}

}  // namespace gallery
