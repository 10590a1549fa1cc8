#include "walk_rule.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace host {

namespace {

constexpr std::array<std::string_view, 4> kPhotoExtensions = {"jpg", "jpeg", "jpe", "jfif"};

bool isPhotoName(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string_view extension = name.substr(dot + 1);
  return std::any_of(kPhotoExtensions.begin(), kPhotoExtensions.end(), [&](std::string_view e) {
    return std::equal(extension.begin(), extension.end(), e.begin(), e.end(),
                      [](char a, char b) { return (a | 0x20) == b; });
  });
}

}  // namespace

Taken walkTakes(const ListedEntry& entry, bool recursive) {
  if (entry.name.empty() || entry.name[0] == '.') return Taken::No;
  if (entry.kind == ListedKind::Folder) return recursive ? Taken::Folder : Taken::No;
  return entry.kind == ListedKind::File && isPhotoName(entry.name) ? Taken::File : Taken::No;
}

}  // namespace host
