// POSIX: a read of the file's head, then a longer one, then a mapping of the whole file. On a
// warm page cache a small read costs a fraction of a mapping and its first page fault, and most
// walks end within the head; only a walk that needs more pays for more.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/file_view.h"
#include "plugin/heap.h"

namespace exifac {
namespace {

// The longer head read before a mapping: it holds the whole Exif block of every camera file seen.
constexpr std::size_t kLongHeadBytes = 65536;

// Reads the first `length` bytes of the file (fewer where the file ends) into `buffer` and
// presents them.
bool readHead(FileView& view, std::uint8_t* buffer, std::size_t length) {
  std::size_t done = 0;
  while (done < length) {
    const ssize_t n = ::pread(static_cast<int>(view.file), buffer + done, length - done,
                              static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;  // the end of the file
    done += static_cast<std::size_t>(n);
  }
  view.data = buffer;
  view.size = done;
  view.complete = done < length || done == view.askedSize;
  return true;
}

// Maps the whole view: the asked size or the file's length, whichever is smaller.
bool mapWhole(FileView& view) {
  struct stat status;
  // Only a regular file has a length to map.
  if (::fstat(static_cast<int>(view.file), &status) != 0 || !S_ISREG(status.st_mode) ||
      status.st_size <= 0) {
    return false;
  }
  const auto length = static_cast<std::size_t>(
      std::min<std::uint64_t>(static_cast<std::uint64_t>(status.st_size), view.askedSize));
  void* mapped = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, static_cast<int>(view.file), 0);
  if (mapped == MAP_FAILED) return false;
  view.mapped = mapped;
  view.mappedLength = length;
  view.data = static_cast<const std::uint8_t*>(mapped);
  view.size = length;
  view.complete = true;
  return true;
}

}  // namespace

bool openFileView(const char* path, std::uint32_t size, FileView& view) {
  // Without O_NONBLOCK, opening a named pipe would wait for a writer and hang the host.
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  view.file = fd;
  view.askedSize = size;
  if (readHead(view, view.head, std::min<std::size_t>(size, sizeof(view.head)))) return true;
  closeFileView(view);
  return false;
}

bool extendFileView(FileView& view) {
  if (view.data == view.head) {
    const std::size_t length = std::min<std::size_t>(view.askedSize, kLongHeadBytes);
    view.copy = static_cast<std::uint8_t*>(heapAlloc(length));
    // Without the memory for a copy, the mapping serves as well.
    if (view.copy != nullptr) return readHead(view, view.copy, length);
  }
  return mapWhole(view);
}

void closeFileView(FileView& view) {
  if (view.mapped != nullptr) ::munmap(view.mapped, view.mappedLength);
  heapFree(view.copy);
  if (view.file >= 0) ::close(static_cast<int>(view.file));
  view.data = nullptr;
  view.size = 0;
  view.mapped = nullptr;
  view.copy = nullptr;
  view.file = -1;
}

}  // namespace exifac
