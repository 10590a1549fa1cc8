#include "file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>

namespace host {
namespace {

std::string causeOf(int error) {
  return error ? std::strerror(error) : "read error";
}

#ifdef _WIN32
using FileStatus = struct _stat64;
int statOf(const char* path, FileStatus* status) {
  return _stat64(path, status);
}
int accessOf(const char* path, int mode) {
  return _access(path, mode);
}
constexpr int kReadable = 4;
int openToRead(const char* path) {
  return _open(path, _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}
int statusOf(int file, FileStatus* status) {
  return _fstat64(file, status);
}
bool readBlocking(int) {
  return true;
}
long long readSome(int file, char* into, std::size_t bytes) {
  return _read(
      file, into,
      static_cast<unsigned>(std::min<std::size_t>(bytes, std::numeric_limits<int>::max())));
}
void closeFile(int file) {
  _close(file);
}
#else
using FileStatus = struct stat;
int statOf(const char* path, FileStatus* status) {
  return stat(path, status);
}
int accessOf(const char* path, int mode) {
  return access(path, mode);
}
constexpr int kReadable = R_OK;
// Without waiting: a pipe would wait for a writer, a terminal could become the controlling one.
int openToRead(const char* path) {
  return open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}
int statusOf(int file, FileStatus* status) {
  return fstat(file, status);
}
// Once the file is known to be a regular one, its reads may wait for the disk as usual.
bool readBlocking(int file) {
  const int flags = fcntl(file, F_GETFL);
  return flags != -1 && fcntl(file, F_SETFL, flags & ~O_NONBLOCK) != -1;
}
long long readSome(int file, char* into, std::size_t bytes) {
  return read(file, into, bytes);
}
void closeFile(int file) {
  close(file);
}
#endif

// A file descriptor, closed however the reading ends.
struct OpenFile {
  int descriptor;
  ~OpenFile() {
    if (descriptor >= 0) closeFile(descriptor);
  }
};

// Read when `status` describes a regular file of at most `limit` bytes, else what it is not.
WholeRead fitOf(const FileStatus& status, std::uintmax_t limit) {
  if ((status.st_mode & S_IFMT) != S_IFREG) return WholeRead::NotRegular;
  if (static_cast<std::uintmax_t>(status.st_size) > limit) return WholeRead::TooLarge;
  return WholeRead::Read;
}

// What the tool says of a file that `read` ended, `cause` its errno value; empty when it was read.
std::string messageOf(WholeRead read, int cause) {
  switch (read) {
    case WholeRead::Read:
      return {};
    case WholeRead::Shortened:
      return "changed while being read";
    case WholeRead::TooLarge:
      return "too large: a file of 4 GiB or more cannot be described to the plug-in";
    case WholeRead::NotOpened:
      return cause == ENOENT ? "no such file" : "not readable: " + causeOf(cause);
    case WholeRead::NotExamined:
      return "cannot access: " + causeOf(cause);
    case WholeRead::NotRegular:
      return "not a regular file";
    case WholeRead::Failed:
      break;
  }
  return "not readable: " + causeOf(cause);
}

// The length of what `status` describes, or an error that names the cause.
std::uint32_t sizeOf(const FileStatus& status, std::string& error) {
  const WholeRead fit = fitOf(status, std::numeric_limits<std::uint32_t>::max());
  error = messageOf(fit, 0);
  return fit == WholeRead::Read ? static_cast<std::uint32_t>(status.st_size) : 0;
}

// The `size` bytes of `file` into `bytes`; fewer when the file ends sooner.
WholeRead readAll(int file, std::size_t size, std::string& bytes, int& cause) {
  bytes.resize(size);
  std::size_t got = 0;
  while (got < size) {
    errno = 0;
    const long long n = readSome(file, &bytes[got], size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      cause = errno;
      return WholeRead::Failed;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return got < size ? WholeRead::Shortened : WholeRead::Read;
}

}  // namespace

std::uint32_t fileSize(const std::string& path, std::string& error) {
  FileStatus status;
  errno = 0;
  if (statOf(path.c_str(), &status) == 0) return sizeOf(status, error);
  error = errno == ENOENT ? "no such file" : "cannot access: " + causeOf(errno);
  return 0;
}

bool mayRead(const std::string& path, std::string& error) {
  errno = 0;
  if (accessOf(path.c_str(), kReadable) == 0) return true;
  error = "not readable: " + causeOf(errno);
  return false;
}

WholeRead readRegularFile(const std::string& path, std::uint64_t limit, std::string& bytes,
                          int& cause) {
  errno = 0;
  const OpenFile file{openToRead(path.c_str())};
  cause = errno;
  if (file.descriptor < 0) return WholeRead::NotOpened;
  return readOpenedFile(file.descriptor, limit, bytes, cause);
}

WholeRead readOpenedFile(int file, std::uint64_t limit, std::string& bytes, int& cause) {
  FileStatus status;
  if (statusOf(file, &status) != 0) {
    cause = errno;
    return WholeRead::NotExamined;
  }
  const WholeRead fit =
      fitOf(status, std::min<std::uintmax_t>(limit, std::numeric_limits<std::size_t>::max()));
  if (fit != WholeRead::Read) return fit;
  if (!readBlocking(file)) {
    cause = errno;
    return WholeRead::Failed;
  }
  return readAll(file, static_cast<std::size_t>(status.st_size), bytes, cause);
}

FileBytes readFileBytes(const std::string& path) {
  FileBytes result;
  int cause = 0;
  const WholeRead read =
      readRegularFile(path, std::numeric_limits<std::uint32_t>::max(), result.bytes, cause);
  result.error = messageOf(read, cause);
  return result;
}

bool readWholeFile(const std::string& path, std::uint64_t limit, std::string& bytes,
                   std::string& cause) {
  int error = 0;
  switch (readRegularFile(path, limit, bytes, error)) {
    case WholeRead::Read:
    case WholeRead::Shortened:  // shortened meanwhile: what is there
      return true;
    case WholeRead::TooLarge:
      cause = "larger than the limit of " + std::to_string(limit >> 20) + " MiB";
      return false;
    case WholeRead::NotRegular:
      cause = "not a regular file";
      return false;
    case WholeRead::NotOpened:
    case WholeRead::NotExamined:
    case WholeRead::Failed:
      break;
  }
  cause = "not readable: " + causeOf(error);
  return false;
}

}  // namespace host
