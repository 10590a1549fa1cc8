// Paths as the catalogue keeps them: a folder's path and a name joined, a path's folder, and the
// order in which the tool lists files (a folder's entries sorted by name, each sub-folder's files
// at its place).
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace host::catalogue {

inline std::string joinPath(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (path.empty() || path.back() != '/') path += '/';
  return path.append(name);
}

// The folder that holds `path`, an absolute path other than "/".
inline std::string parentPath(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Compares paths level by level: the separator sorts before every other byte, so that
// "a/b/c.jpg" comes before "a/b.jpg" as a depth-first listing of sorted folders gives them.
inline bool pathLess(std::string_view a, std::string_view b) {
  const auto rank = [](char c) { return c == '/' ? 0 : static_cast<unsigned char>(c) + 1; };
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [&](char x, char y) { return rank(x) < rank(y); });
}

}  // namespace host::catalogue
