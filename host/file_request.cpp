#include "file_request.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <vector>

namespace host {

namespace {

namespace fs = std::filesystem;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

std::string causeOf(int error) {
  return error ? std::strerror(error) : "read error";
}

// The file's length, or an error that names the cause.
std::uint32_t fileSize(const std::string& path, std::string& error) {
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (status.type() == fs::file_type::not_found) {
    error = "no such file";
  } else if (ec) {
    error = "cannot access: " + ec.message();
  } else if (!fs::is_regular_file(status)) {
    error = "not a regular file";
  } else {
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec) {
      error = "cannot access: " + ec.message();
    } else if (size > std::numeric_limits<std::uint32_t>::max()) {
      error = "too large: a file of 4 GiB or more cannot be described to the plug-in";
    } else {
      return static_cast<std::uint32_t>(size);
    }
  }
  return 0;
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
  const File file = openForReading(path, result.error);
  if (!file) return result;
  // The plug-in takes a non-null data pointer as "the bytes are here", even for an empty file.
  static const unsigned char kNoBytes = 0;
  std::vector<unsigned char> bytes;
  if (delivery == Delivery::Memory) {
    bytes = readAll(file.get(), size, result.error);
    if (!result.error.empty()) return result;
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
