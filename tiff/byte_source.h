// Where a view finds the bytes that it does not hold: a file, read at an offset when asked.
#pragma once

#include <cstddef>
#include <cstdint>

namespace exifac {

struct ByteSource {
  // Copies up to `length` bytes from `offset` into `buffer` and returns their count: fewer only
  // where the source ends or can no longer be read, which counts as its end.
  std::size_t (*read)(const void* context, std::uint64_t offset, std::uint8_t* buffer,
                      std::size_t length);
  const void* context;
};

}  // namespace exifac
