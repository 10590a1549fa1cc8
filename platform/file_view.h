// A read-only view of a file's bytes, held only for the duration of one request.
#pragma once

#include <cstddef>
#include <cstdint>

namespace exifac {

struct FileView {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;  // readable bytes at data: the smaller of the asked size and the file's
  // Handles of the platform, released by closeFileView in the reverse order of acquisition.
  std::intptr_t file = -1;
  std::intptr_t mapping = -1;
  void* mapped = nullptr;
  std::size_t mappedLength = 0;
};

// Opens `path` read-only and maps it. `size` is the host's length of the file; the view never
// reaches past it nor past the file's real end. False when anything fails; all is released then.
bool openFileView(const char* path, std::uint32_t size, FileView& view);
void closeFileView(FileView& view);

}  // namespace exifac
