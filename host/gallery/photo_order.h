// The order the gallery shows its photos in, the same for the chain of photo pages, every grid
// and the failures it names: dated photos by capture time, then undated ones, each by path in
// the tool's path order when times are equal.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/capture_time.h"

namespace gallery {

struct Placing {
  std::string path;      // as listed
  std::string identity;  // the same for every listing of one file
  std::optional<host::CaptureTime> time;
};

// The positions in `photos` in gallery order, each file once (at its first listing).
std::vector<std::size_t> galleryOrder(const std::vector<Placing>& photos);

}  // namespace gallery
