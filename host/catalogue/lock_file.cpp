#include "lock_file.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "sqlite_db.h"

namespace host::catalogue {

namespace {

std::string holderOf(int fd) {
  char text[32] = {};
  const ssize_t length = pread(fd, text, sizeof text - 1, 0);
  std::string holder(text, length > 0 ? static_cast<std::size_t>(length) : 0);
  while (!holder.empty() && (holder.back() == '\n' || holder.back() == '\0')) holder.pop_back();
  return holder;
}

// Closes `fd` (when open) and throws, naming what failed.
[[noreturn]] void fail(int fd, const std::string& path, const char* doing) {
  const std::string cause = std::strerror(errno);
  if (fd >= 0) close(fd);
  throw CatalogueError(std::string("cannot ") + doing + " the lock file " + path + ": " + cause);
}

}  // namespace

// The file stays when the lock is given back: removing it would let a third process lock a new
// file while a second one waits on the old.
LockFile::LockFile(const std::string& path,
                   const std::function<void(const std::string& holder)>& waiting)
    : fd_(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
  if (fd_ < 0) fail(fd_, path, "make");
  if (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK) fail(fd_, path, "take");
    waiting(holderOf(fd_));
    while (flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) fail(fd_, path, "take");
    }
  }
  const std::string pid = std::to_string(getpid()) + "\n";
  if (ftruncate(fd_, 0) != 0 ||
      pwrite(fd_, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
    fail(fd_, path, "write");
  }
}

LockFile::~LockFile() {
  close(fd_);
}

}  // namespace host::catalogue
