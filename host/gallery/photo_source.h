// Where a gallery's photos come from: files read through the plug-in now, a catalogue later. The
// site is written from this interface alone.
#pragma once

#include <cstdint>
#include <functional>

#include "core/category_tree.h"
#include "core/expected.h"
#include "core/file_result.h"

namespace gallery {

struct Photo {
  host::FileResult record;  // its path, and the plug-in's record when it gave one
  std::uint64_t size = 0;
  std::int64_t modifiedNs = 0;  // the file's modification time, nanoseconds since the epoch
};

class PhotoSource {
 public:
  virtual ~PhotoSource() = default;
  // Hands every photo to `take` once, in the order the gallery shows them; stops at the first
  // failure, of `take` or of the source itself.
  using Take = std::function<host::Expected<void>(const Photo&)>;
  virtual host::Expected<void> eachPhoto(const Take& take) = 0;
  // The category tree over the photos handed out; complete once eachPhoto has returned.
  virtual const host::CategoryTree& tree() const = 0;
};

}  // namespace gallery
