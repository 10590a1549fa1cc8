#include "root_owners.h"

#include "core/path_order.h"

namespace host::catalogue {

std::size_t RootOwners::add(const std::string& path, bool recursive) {
  const std::size_t root = recursive_.size();
  byPath_.emplace(path, root);
  recursive_.push_back(recursive);
  ofFolder_.clear();
  return root;
}

std::size_t RootOwners::ofFile(const std::string& folder, std::string_view name) {
  const auto root = byPath_.find(joinPath(folder, name));
  return root != byPath_.end() ? root->second : ofFolder(folder);
}

std::size_t RootOwners::ofFolder(const std::string& folder) {
  const auto known = ofFolder_.find(folder);
  if (known != ofFolder_.end()) return known->second;
  const auto root = byPath_.find(folder);
  const std::size_t owner = root != byPath_.end() ? root->second : above(folder);
  ofFolder_.emplace(folder, owner);
  return owner;
}

std::size_t RootOwners::above(const std::string& folder) const {
  std::string_view path = folder;
  while (path.size() > 1) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos || path[slash + 1] == '.') return kNone;
    path = path.substr(0, slash == 0 ? 1 : slash);
    const auto root = byPath_.find(std::string(path));
    if (root != byPath_.end() && recursive_[root->second]) return root->second;
  }
  return kNone;
}

}  // namespace host::catalogue
