#include "photo_order.h"

#include <algorithm>
#include <unordered_set>

#include "core/path_order.h"

namespace gallery {

std::vector<std::size_t> galleryOrder(const std::vector<Placing>& photos) {
  std::vector<std::size_t> order;
  std::vector<std::string> times(photos.size());
  std::unordered_set<std::string> seen;
  for (std::size_t i = 0; i < photos.size(); ++i) {
    if (!seen.insert(photos[i].identity).second) continue;
    order.push_back(i);
    if (photos[i].time) times[i] = host::sortableText(*photos[i].time);
  }
  const auto before = [&](std::size_t a, std::size_t b) {
    const bool aDated = photos[a].time.has_value();
    const bool bDated = photos[b].time.has_value();
    if (aDated != bDated) return aDated;
    if (times[a] != times[b]) return times[a] < times[b];
    return host::catalogue::pathLess(photos[a].path, photos[b].path);
  };
  std::stable_sort(order.begin(), order.end(), before);
  return order;
}

}  // namespace gallery
