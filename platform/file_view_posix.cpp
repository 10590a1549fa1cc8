// POSIX: the file is read, never mapped. A mapped page past the end of a file that another
// process shortens during the call raises a signal that would end the host; a read there only
// comes back short. The walk asks the window for what it needs: a head first, and a window
// around any offset outside what is held.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_view.h"
#include "record/request_limits.h"
#include "tiff/window_cache.h"

namespace exifac {
namespace {

// One read of up to `length` bytes. A regular file gives fewer only at its end, so fewer ends the
// data there, as does an error; no second call is spent to find the end.
std::size_t readAt(const void* context, std::uint64_t offset, std::uint8_t* buffer,
                   std::size_t length) {
  const int file = *static_cast<const int*>(context);
  for (;;) {
    const ssize_t n = ::pread(file, buffer, length, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    return n < 0 ? 0 : static_cast<std::size_t>(n);
  }
}

}  // namespace

bool useFileView(const char* path, std::uint32_t size, FileBytesUse use, void* context) {
  // Without O_NONBLOCK, opening a named pipe would wait for a writer and hang the host.
  const int file = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (file < 0) return false;
  WindowCache window;  // where the bytes are read on demand
  bool whole = false;
  if (openWindowCache(window, ByteSource{readAt, &file}, kHeadBytes)) {
    use(ByteView{nullptr, size, &window, 0}, context);
    whole = !window.outOfMemory;
  }
  closeWindowCache(window);
  ::close(file);
  return whole;
}

}  // namespace exifac
