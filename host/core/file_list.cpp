#include "file_list.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <system_error>

#include "gallery_marker.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#endif

namespace host {

namespace {

namespace fs = std::filesystem;

bool isHidden(const fs::path& path) {
  const std::string name = path.filename().string();
  return !name.empty() && name[0] == '.';
}

enum class Kind { Folder, File, Other };

struct Entry {
  std::string path;
  Kind kind;
};

// What an entry is, mostly from the type the listing gave, so that few need a look of their own.
// A link to a folder is no folder, so that no loop of links can trap the walk.
Kind kindOf(const fs::directory_entry& entry) {
  std::error_code ec;
  if (!entry.is_symlink(ec) && entry.is_directory(ec)) return Kind::Folder;
  return entry.is_regular_file(ec) ? Kind::File : Kind::Other;
}

// The entries of one folder, sorted by name; an error entry when the folder cannot be read.
std::vector<Entry> sortedEntries(const std::string& folder, std::vector<Input>& out) {
  std::vector<Entry> entries;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    entries.push_back({it->path().string(), kindOf(*it)});
  }
  if (ec) out.push_back({folder, "cannot list the folder: " + ec.message()});
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.path < b.path; });
  return entries;
}

// A gallery's folder is passed over, so that its thumbnails are never read as photos.
void listFolder(const std::string& folder, bool recursive, std::vector<Input>& out) {
  if (holdsGalleryMarker(folder)) return;
  for (Entry& entry : sortedEntries(folder, out)) {
    if (entry.kind == Kind::Folder) {
      if (recursive && !isHidden(entry.path)) listFolder(entry.path, recursive, out);
    } else if (entry.kind == Kind::File) {
      out.push_back({std::move(entry.path), {}});
    }
  }
}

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
  for (const std::string& operand : operands) {
    std::error_code ec;
    if (fs::is_directory(fs::status(operand, ec))) {
      listFolder(operand, recursive, out);
    } else {
      out.push_back({operand, {}});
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
