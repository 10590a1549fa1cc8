/*
 * Looks up sort keys by name and sorts files by them, giving indexes so that the files themselves
 * stay in place. sortedOrder() depends on its input being in path order: that order serves as the
 * Path key, and stable sorting keeps it among equal files.
 */
#include "find_order.h"

#include <algorithm>
#include <array>
#include <numeric>

#include "core/category_tree.h"

namespace host::catalogue {

namespace {

struct KeyName {
  std::string_view name;
  SortKey key;
};

// sortKeyNames() lists the keys in this order.
constexpr std::array<KeyName, 4> kKeys = {{
    {"date", SortKey::Date},
    {"path", SortKey::Path},
    {"name", SortKey::Name},
    {"size", SortKey::Size},
}};

std::string_view nameOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Whether `a` comes before `b` by the key alone; files equal by it keep their path order.
bool keyLess(const SortedFile& a, const SortedFile& b, SortKey key) {
  switch (key) {
    case SortKey::Date:
      // Neither side may lack a date: sortedOrder() sorts only the range before `dated`.
      return *a.taken < *b.taken;
    case SortKey::Name:
      return NaturalLess()(std::string(nameOf(a.path)), std::string(nameOf(b.path)));
    case SortKey::Size:
      return a.size < b.size;
    case SortKey::Path:
      break;
  }
  return false;
}

}  // namespace

std::optional<SortKey> sortKeyNamed(std::string_view name) {
  for (const KeyName& key : kKeys) {
    if (key.name == name) return key.key;
  }
  return std::nullopt;
}

std::string sortKeyNames() {
  std::string names;
  for (const KeyName& key : kKeys) names.append(names.empty() ? "" : ", ").append(key.name);
  return names;
}

std::vector<std::size_t> sortedOrder(const std::vector<SortedFile>& files, const FindOrder& order) {
  std::vector<std::size_t> sorted(files.size());
  std::iota(sorted.begin(), sorted.end(), 0);
  // Undated files go last, in path order, whichever way the dated ones run.
  const auto dated = order.key != SortKey::Date
                         ? sorted.end()
                         : std::stable_partition(sorted.begin(), sorted.end(),
                                                 [&](std::size_t i) { return files[i].taken; });
  if (order.key == SortKey::Path) {
    if (order.reverse) std::reverse(sorted.begin(), sorted.end());
  } else {
    // Reversing swaps the arguments instead of the result, so ties stay in path order: sizes 5, 5,
    // 9 give 2, 0, 1, where turning the sorted list round would give 2, 1, 0.
    std::stable_sort(sorted.begin(), dated, [&](std::size_t a, std::size_t b) {
      return order.reverse ? keyLess(files[b], files[a], order.key)
                           : keyLess(files[a], files[b], order.key);
    });
  }
  // Cut last, so the limit counts files in their final order.
  if (order.limit != 0 && sorted.size() > order.limit) sorted.resize(order.limit);
  return sorted;
}

}  // namespace host::catalogue
