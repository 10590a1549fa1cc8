#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/file_view.h"

namespace exifac {

bool openFileView(const char* path, std::uint32_t size, FileView& view) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  view.file = fd;
  struct stat status;
  // Only a regular file has a length to map; a directory or a device gives nothing.
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size <= 0) {
    closeFileView(view);
    return false;
  }
  const auto fileLength = static_cast<std::uint64_t>(status.st_size);
  const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(fileLength, size));
  void* mapped = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, 0);
  if (mapped == MAP_FAILED) {
    closeFileView(view);
    return false;
  }
  view.mapped = mapped;
  view.mappedLength = length;
  view.data = static_cast<const std::uint8_t*>(mapped);
  view.size = length;
  return true;
}

void closeFileView(FileView& view) {
  if (view.mapped != nullptr) ::munmap(view.mapped, view.mappedLength);
  if (view.file >= 0) ::close(static_cast<int>(view.file));
  view = FileView{};
}

}  // namespace exifac
