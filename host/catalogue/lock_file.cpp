#include "lock_file.h"
#include "notice.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace host::catalogue {

namespace {

struct flock wholeFile(short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  return lock;  // from 0, l_len 0: to the end, however long
}

// Takes the lock on `fd`, calling `waiting` once when another process holds it.
Expected<void> lock(int fd, const std::string& path, const LockFile::Waiting& waiting) {
  const auto failed = [&] {
    return Error{ErrorKind::NotWritten,
                 "cannot take the lock file " + path + ": " + std::strerror(errno)};
  };
  for (;;) {
    struct flock lock = wholeFile(F_WRLCK);
    if (fcntl(fd, F_SETLK, &lock) == 0) return {};
    if (errno != EACCES && errno != EAGAIN) return failed();
    if (fcntl(fd, F_GETLK, &lock) != 0) return failed();
    if (lock.l_type == F_UNLCK) continue;  // given back meanwhile
    waiting(lock.l_pid > 0 ? std::to_string(lock.l_pid) : std::string());
    break;
  }
  struct flock lock = wholeFile(F_WRLCK);
  while (fcntl(fd, F_SETLKW, &lock) != 0) {
    if (errno != EINTR) return failed();
  }
  return {};
}

}  // namespace

// The file stays when the lock is given back: removing it would let a third process lock a new
// file while a second one waits on the old.
Expected<LockFile> LockFile::take(const OwnedFolder& folder, const std::string& name,
                                  const Waiting& waiting) {
  Expected<Descriptor> fd = folder.openToLock(name);
  if (!fd) return std::move(fd).error();
  if (Expected<void> locked = lock(fd->get(), folder.pathOf(name), waiting); !locked) {
    return std::move(locked).error();
  }
  return LockFile(std::move(*fd));
}

Expected<LockFile> LockFile::take(const std::string& path, const Waiting& waiting) {
  const std::filesystem::path named(path);
  const Expected<OwnedFolder> folder = OwnedFolder::open(named.parent_path().string(), false);
  if (!folder) return folder.error();
  return take(*folder, named.filename().string(), waiting);
}

LockFile::Waiting noticeOfWaiting(const std::string& what, const std::string& done) {
  return [what, done](const std::string& holder) {
    notice(what + " is being " + done + " by " +
           (holder.empty() ? std::string("another process") : "process " + holder) +
           "; waiting for it");
  };
}

}  // namespace host::catalogue
