#include "file_request.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace host {

namespace {

#ifdef _WIN32
using FileStatus = struct _stat64;
int statOf(const char* path, FileStatus* status) {
  return _stat64(path, status);
}
int accessOf(const char* path, int mode) {
  return _access(path, mode);
}
constexpr int kReadable = 4;
#else
using FileStatus = struct stat;
int statOf(const char* path, FileStatus* status) {
  return stat(path, status);
}
int accessOf(const char* path, int mode) {
  return access(path, mode);
}
constexpr int kReadable = R_OK;
#endif

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

std::string causeOf(int error) {
  return error ? std::strerror(error) : "read error";
}

// The file's length, from one look at it, or an error that names the cause.
std::uint32_t fileSize(const std::string& path, std::string& error) {
  FileStatus status;
  errno = 0;
  if (statOf(path.c_str(), &status) != 0) {
    error = errno == ENOENT ? "no such file" : "cannot access: " + causeOf(errno);
  } else if ((status.st_mode & S_IFMT) != S_IFREG) {
    error = "not a regular file";
  } else if (static_cast<std::uintmax_t>(status.st_size) >
             std::numeric_limits<std::uint32_t>::max()) {
    error = "too large: a file of 4 GiB or more cannot be described to the plug-in";
  } else {
    return static_cast<std::uint32_t>(status.st_size);
  }
  return 0;
}

// In path mode the plug-in opens the file itself: asking whether it may costs less than opening.
bool mayRead(const std::string& path, std::string& error) {
  errno = 0;
  if (accessOf(path.c_str(), kReadable) == 0) return true;
  error = "not readable: " + causeOf(errno);
  return false;
}

File openForReading(const std::string& path, std::string& error) {
  errno = 0;
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) error = "not readable: " + causeOf(errno);
  return file;
}

std::vector<unsigned char> readAll(std::FILE* file, std::uint32_t size, std::string& error) {
  std::vector<unsigned char> bytes(size);
  errno = 0;
  if (std::fread(bytes.data(), 1, size, file) != size) {
    error = std::ferror(file) ? "not readable: " + causeOf(errno) : "changed while being read";
  }
  return bytes;
}

// Hands a record back exactly once, however the copy of its texts ends.
struct Release {
  const Plugin* plugin;
  void operator()(AC* ac) const { plugin->releaseAC(ac); }
};
using Record = std::unique_ptr<AC, Release>;

// Copies what the record holds, through the accessors only, so that it can be released at once.
void copyRecord(const Plugin& plugin, const AC* ac, FileResult& result) {
  result.hasRecord = true;
  const std::uint32_t count = plugin.getAttNum(ac);
  for (std::uint32_t i = 0; i < count; ++i) {
    const char* name = plugin.getAttName(ac, i);
    const char* catPath = plugin.getCatPath(ac, i);
    Attribute& attribute = result.attributes.emplace_back();
    attribute.name = name ? name : "";
    if (catPath) attribute.catPath = catPath;
  }
  if (const char* comment = plugin.getComment(ac)) result.comment = comment;
}

}  // namespace

FileResult describeFile(const Plugin& plugin, const std::string& path, Delivery delivery) {
  FileResult result;
  result.path = path;
  const std::uint32_t size = fileSize(path, result.error);
  if (!result.error.empty()) return result;
  // The plug-in takes a non-null data pointer as "the bytes are here", even for an empty file.
  static const unsigned char kNoBytes = 0;
  std::vector<unsigned char> bytes;
  if (delivery == Delivery::Memory) {
    const File file = openForReading(path, result.error);
    if (file) bytes = readAll(file.get(), size, result.error);
    if (!result.error.empty()) return result;
  } else if (!mayRead(path, result.error)) {
    return result;
  }

  PIState state{};
  state.flags = PI_FLAG_SIZE | PI_FLAG_PATH;
  state.path = path.c_str();
  state.size = size;
  if (delivery == Delivery::Memory) state.data = bytes.empty() ? &kNoBytes : bytes.data();
  const Record record(plugin.getAC(&state, nullptr), Release{&plugin});
  if (record) copyRecord(plugin, record.get(), result);
  return result;
}

}  // namespace host
