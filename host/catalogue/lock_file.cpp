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

[[noreturn]] void fail(const std::string& path, const char* doing) {
  throw CatalogueError(std::string("cannot ") + doing + " the lock file " + path + ": " +
                       std::strerror(errno));
}

}  // namespace

// The file stays when the lock is given back: removing it would let a third process lock a new
// file while a second one waits on the old.
LockFile::LockFile(const std::string& path,
                   const std::function<void(const std::string& holder)>& waiting)
    : fd_(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
  if (fd_ < 0) fail(path, "make");
  if (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK) fail(path, "take");
    waiting(holderOf(fd_));
    while (flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) fail(path, "take");
    }
  }
  const std::string pid = std::to_string(getpid()) + "\n";
  if (ftruncate(fd_, 0) != 0 ||
      pwrite(fd_, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
    fail(path, "write");
  }
}

LockFile::~LockFile() {
  close(fd_);
}

}  // namespace host::catalogue
