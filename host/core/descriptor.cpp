/*
 * Closes an owned descriptor through the system's own call, with -1 in fd_ standing for none
 * owned.
 */
#include "descriptor.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace host {

namespace {

int closeFd(int fd) {
#ifdef _WIN32
  return _close(fd);
#else
  return ::close(fd);
#endif
}

}  // namespace

Descriptor::~Descriptor() {
  if (fd_ >= 0) closeFd(fd_);
}

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) closeFd(fd_);
    fd_ = other.release();
  }
  return *this;
}

bool Descriptor::close() {
  // fd_ is already -1 when the system call runs, so the destructor cannot close the number again.
  return closeFd(release()) == 0;
}

int Descriptor::release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

}  // namespace host
