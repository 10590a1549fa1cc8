/*
 * Looks at regular files and reads them whole, turning failures into messages. The by-path readers
 * go through readRegularFile, which opens without waiting, and readOpenedFile, which checks the
 * opened file with fitOf, restores blocking and hands over to readAll. What ended the read travels
 * as a ReadEnd with the errno value; readFileBytes then treats a shortened file as an error, while
 * readWholeFile accepts what was there. fileSize applies the same fitOf check to a path without
 * opening it.
 */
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
#include <optional>
#include <utility>

#include "descriptor.h"

namespace host {
namespace {

// An errno of 0 means that no cause was recorded, hence the general wording.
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
  // _read takes an unsigned count but returns an int, so a request is cut to the int maximum and
  // readAll asks again for the rest.
  return _read(
      file, into,
      static_cast<unsigned>(std::min<std::size_t>(bytes, std::numeric_limits<int>::max())));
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
#endif

// Read when `status` describes a regular file of at most `limit` bytes, else what it is not.
WholeRead fitOf(const FileStatus& status, std::uintmax_t limit) {
  // The type comes first: st_size is a length to rely on for a regular file, not for a pipe or a
  // device.
  if ((status.st_mode & S_IFMT) != S_IFREG) return WholeRead::NotRegular;
  if (static_cast<std::uintmax_t>(status.st_size) > limit) return WholeRead::TooLarge;
  return WholeRead::Read;
}

Error notRead(std::string message) {
  return {ErrorKind::NotRead, std::move(message)};
}

Error notReadable(int cause) {
  return notRead("not readable: " + causeOf(cause));
}

Error notExamined(int cause) {
  return notRead(cause == ENOENT ? "no such file" : "cannot access: " + causeOf(cause));
}

// What the tool says of a file to describe that `read` ended, `cause` its errno value; none when
// it was read.
std::optional<Error> describedFailure(WholeRead read, int cause) {
  switch (read) {
    case WholeRead::Read:
      return std::nullopt;
    case WholeRead::Shortened:
      return notRead("changed while being read");
    case WholeRead::TooLarge:
      return notRead("too large: a file of 4 GiB or more cannot be described to the plug-in");
    case WholeRead::NotOpened:
      return cause == ENOENT ? notRead("no such file") : notReadable(cause);
    case WholeRead::NotExamined:
      return notExamined(cause);
    case WholeRead::NotRegular:
      return notRead("not a regular file");
    case WholeRead::Failed:
      break;
  }
  return notReadable(cause);
}

// The `size` bytes of `file` into `bytes`; fewer when the file ends sooner.
ReadEnd readAll(int file, std::size_t size, std::string& bytes) {
  // Sized up front so that reads go straight into the string; a size of 0 skips the loop and ends
  // as Read. With size 10 and a file that ends after 6 bytes, got is 6, bytes is cut to 6 and the
  // end is Shortened. Bytes added after the look at the length are not read.
  bytes.resize(size);
  std::size_t got = 0;
  while (got < size) {
    errno = 0;
    const long long n = readSome(file, &bytes[got], size - got);
    if (n < 0 && errno == EINTR) continue;
    // On a failure bytes keeps its full size, so its contents count for nothing unless the read
    // ended as Read or Shortened.
    if (n < 0) return {WholeRead::Failed, errno};
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return {got < size ? WholeRead::Shortened : WholeRead::Read};
}

ReadEnd readRegularFile(const std::string& path, std::uint64_t limit, std::string& bytes) {
  errno = 0;
  const Descriptor file(openToRead(path.c_str()));
  if (!file.valid()) return {WholeRead::NotOpened, errno};
  // Any errno value is already copied into the ReadEnd when file is closed on return, so that
  // close cannot alter the cause.
  return readOpenedFile(file.get(), limit, bytes);
}

}  // namespace

Expected<std::uint32_t> fileSize(const std::string& path) {
  FileStatus status;
  errno = 0;
  if (statOf(path.c_str(), &status) != 0) return notExamined(errno);
  const WholeRead fit = fitOf(status, std::numeric_limits<std::uint32_t>::max());
  if (std::optional<Error> failure = describedFailure(fit, 0)) return std::move(*failure);
  return static_cast<std::uint32_t>(status.st_size);
}

Expected<std::uint32_t> sizeToDescribe(std::uint64_t size) {
  // 4294967295 bytes still fit the 32-bit size; 4294967296 do not.
  if (size > std::numeric_limits<std::uint32_t>::max())
    return *describedFailure(WholeRead::TooLarge, 0);
  return static_cast<std::uint32_t>(size);
}

Expected<void> mayRead(const std::string& path) {
  errno = 0;
  if (accessOf(path.c_str(), kReadable) == 0) return {};
  return notReadable(errno);
}

ReadEnd readOpenedFile(int file, std::uint64_t limit, std::string& bytes) {
  FileStatus status;
  if (statusOf(file, &status) != 0) return {WholeRead::NotExamined, errno};
  // The second bound matters where size_t is narrower than 64 bits: it keeps the cast of st_size
  // below from cutting the length.
  const WholeRead fit =
      fitOf(status, std::min<std::uintmax_t>(limit, std::numeric_limits<std::size_t>::max()));
  if (fit != WholeRead::Read) return {fit};
  if (!readBlocking(file)) return {WholeRead::Failed, errno};
  return readAll(file, static_cast<std::size_t>(status.st_size), bytes);
}

Expected<std::string> readFileBytes(const std::string& path) {
  std::string bytes;
  const ReadEnd read = readRegularFile(path, std::numeric_limits<std::uint32_t>::max(), bytes);
  if (std::optional<Error> failure = describedFailure(read.how, read.cause)) {
    return std::move(*failure);
  }
  return bytes;
}

Expected<void> readWholeFile(const std::string& path, std::uint64_t limit, std::string& bytes) {
  const ReadEnd read = readRegularFile(path, limit, bytes);
  switch (read.how) {
    case WholeRead::Read:
    case WholeRead::Shortened:  // shortened meanwhile: what is there
      return {};
    case WholeRead::TooLarge:
      // The shift turns bytes into MiB: 67108864 >> 20 is 64.
      return notRead("larger than the limit of " + std::to_string(limit >> 20) + " MiB");
    case WholeRead::NotRegular:
      return *describedFailure(WholeRead::NotRegular, read.cause);
    case WholeRead::NotOpened:
    case WholeRead::NotExamined:
    case WholeRead::Failed:
      break;
  }
  // Here a missing file gets "not readable:" with its errno text, not the "no such file" of
  // describedFailure.
  return notReadable(read.cause);
}

}  // namespace host
