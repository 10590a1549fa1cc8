// Which root a file belongs to: the innermost root whose scope covers it. A file root covers its
// file, a folder root the files directly in it, and a recursive one those of every sub-folder
// too, hidden ones left out. The index holds back or refreshes each root with what belongs to it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace host::catalogue {

class RootOwners {
 public:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  // Adds the root at `path` (a real path) as the number the next add gives, counting from 0.
  std::size_t add(const std::string& path, bool recursive);

  // The root that the file `name` in `folder` belongs to, or kNone.
  std::size_t ofFile(const std::string& folder, std::string_view name);
  // The root that the files directly in `folder` belong to, or kNone.
  std::size_t ofFolder(const std::string& folder);
  // The innermost recursive root above `folder` whose scope takes it in, or kNone.
  std::size_t above(const std::string& folder) const;

 private:
  std::unordered_map<std::string, std::size_t> byPath_;
  std::vector<bool> recursive_;
  std::unordered_map<std::string, std::size_t> ofFolder_;  // the answers given, by folder
};

}  // namespace host::catalogue
