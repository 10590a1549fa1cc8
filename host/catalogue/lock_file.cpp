#include "lock_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "catalogue_file.h"

namespace host::catalogue {

namespace {

struct flock wholeFile(short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  return lock;  // from 0, l_len 0: to the end, however long
}

// Takes the lock on `fd`, calling `waiting` once when another process holds it.
void take(int fd, const std::string& path, const LockFile::Waiting& waiting) {
  const auto fail = [&] {
    throw FolderError("cannot take the lock file " + path + ": " + std::strerror(errno));
  };
  for (;;) {
    struct flock lock = wholeFile(F_WRLCK);
    if (fcntl(fd, F_SETLK, &lock) == 0) return;
    if (errno != EACCES && errno != EAGAIN) fail();
    if (fcntl(fd, F_GETLK, &lock) != 0) fail();
    if (lock.l_type == F_UNLCK) continue;  // given back meanwhile
    waiting(lock.l_pid > 0 ? std::to_string(lock.l_pid) : std::string());
    break;
  }
  struct flock lock = wholeFile(F_WRLCK);
  while (fcntl(fd, F_SETLKW, &lock) != 0) {
    if (errno != EINTR) fail();
  }
}

// The file stays when the lock is given back: removing it would let a third process lock a new
// file while a second one waits on the old.
Descriptor locked(const OwnedFolder& folder, const std::string& name,
                  const LockFile::Waiting& waiting) {
  Descriptor fd = folder.openToLock(name);
  take(fd.get(), folder.pathOf(name), waiting);
  return fd;
}

}  // namespace

LockFile::LockFile(const OwnedFolder& folder, const std::string& name, const Waiting& waiting)
    : fd_(locked(folder, name, waiting)) {}

LockFile::LockFile(const std::string& path, const Waiting& waiting) try
    : fd_(locked(OwnedFolder::open(std::filesystem::path(path).parent_path().string(), false),
                 std::filesystem::path(path).filename().string(), waiting)) {
} catch (...) {
  rethrowInCatalogueTerms();
}

}  // namespace host::catalogue
