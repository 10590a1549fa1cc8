#include "file_list.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace host {

namespace {

namespace fs = std::filesystem;

bool isHidden(const fs::path& path) {
  const std::string name = path.filename().string();
  return !name.empty() && name[0] == '.';
}

// The entries of one folder, sorted by name; an error entry when the folder cannot be read.
std::vector<fs::path> sortedEntries(const std::string& folder, std::vector<Input>& out) {
  std::vector<fs::path> entries;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    entries.push_back(it->path());
  }
  if (ec) out.push_back({folder, "cannot list the folder: " + ec.message()});
  std::sort(entries.begin(), entries.end(),
            [](const fs::path& a, const fs::path& b) { return a.native() < b.native(); });
  return entries;
}

void listFolder(const std::string& folder, bool recursive, std::vector<Input>& out) {
  for (const fs::path& entry : sortedEntries(folder, out)) {
    std::error_code ec;
    // A link to a folder is not followed, so that no loop of links can trap the walk.
    if (fs::is_directory(fs::symlink_status(entry, ec))) {
      if (isHidden(entry)) continue;
      if (recursive) {
        listFolder(entry.string(), recursive, out);
      } else {
        out.push_back({entry.string(), "is a directory (use -r to read it)"});
      }
    } else if (fs::is_regular_file(fs::status(entry, ec))) {
      out.push_back({entry.string(), {}});
    }
  }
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

}  // namespace host
