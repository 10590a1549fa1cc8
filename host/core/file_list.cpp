#include "file_list.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <system_error>

#include "folder_walk.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#endif

namespace host {

namespace {

namespace fs = std::filesystem;

std::string readAll(std::istream& in) {
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Expected<std::string> listBytes(const std::string& source) {
  errno = 0;
  try {
    if (source == "-") {
#ifdef _WIN32
      _setmode(_fileno(stdin), _O_BINARY);  // the bytes as they come, NUL and CR included
#endif
      std::string bytes = readAll(std::cin);
      if (!std::cin.bad()) return bytes;
    } else if (std::ifstream file{source, std::ios::binary}) {
      std::string bytes = readAll(file);
      if (!file.bad()) return bytes;
    }
  } catch (const std::ios_base::failure&) {
    // A folder, for one, fails only once reading begins; errno tells why.
  }
  const std::string cause = errno ? std::strerror(errno) : "read error";
  return Error{ErrorKind::Usage, "cannot read the list of files " + source + ": " + cause};
}

}  // namespace

std::vector<Input> listInputs(const std::vector<std::string>& operands, bool recursive) {
  std::vector<Input> out;
  FolderWalk walk;
  walk.recursive = recursive;
  walk.file = [&](std::string path) { out.push_back({std::move(path), {}, {}}); };
  walk.unlisted = [&](const std::string& folder, const std::string& cause) {
    out.push_back({folder, Error{ErrorKind::NotRead, "cannot list the folder: " + cause}, {}});
  };
  for (const std::string& operand : operands) {
    std::error_code ec;
    if (fs::is_directory(fs::status(operand, ec))) {
      walkFolder(operand, walk);
    } else {
      out.push_back({operand, {}, {}});
    }
  }
  return out;
}

Expected<std::vector<std::string>> readPathList(const std::string& source, bool nulSeparated) {
  const Expected<std::string> read = listBytes(source);
  if (!read) return read.error();
  const std::string& bytes = *read;
  const char separator = nulSeparated ? '\0' : '\n';
  std::vector<std::string> paths;
  for (std::size_t start = 0; start < bytes.size();) {
    std::size_t end = bytes.find(separator, start);
    if (end == std::string::npos) end = bytes.size();
    std::string path = bytes.substr(start, end - start);
    if (!nulSeparated && !path.empty() && path.back() == '\r') path.pop_back();
    if (!path.empty()) paths.push_back(std::move(path));
    start = end + 1;
  }
  return paths;
}

}  // namespace host
