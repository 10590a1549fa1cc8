// A read-only view of a file's bytes, held only for the duration of one request.
#pragma once

#include <cstddef>
#include <cstdint>

namespace exifac {

// The bytes that a first small read brings; most camera files keep their Exif fields within them.
constexpr std::size_t kFileHeadBytes = 8192;

struct FileView {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;  // readable bytes at data, never more than the asked size nor the file's
  // True when data holds every byte up to the asked size or the file's end, as a view that maps
  // the whole file always does; false when it holds only a head of them, which extendFileView
  // can make longer.
  bool complete = true;
  std::uint32_t askedSize = 0;
  // Resources of the platform, released by closeFileView in the reverse order of acquisition.
  std::intptr_t file = -1;
  std::intptr_t mapping = -1;
  void* mapped = nullptr;
  std::size_t mappedLength = 0;
  std::uint8_t* copy = nullptr;  // a longer head read into the heap
  std::uint8_t head[kFileHeadBytes];
};

// Opens `path` read-only and presents its first bytes: all of them up to `size` (the host's length
// of the file) and the file's real end, or, where a small read costs less than a mapping, a head of
// them. False when anything fails; all is released then.
bool openFileView(const char* path, std::uint32_t size, FileView& view);
// Presents more of a view that is not complete: a longer head, or all of it. False when that fails;
// the view is then released by closeFileView as usual.
bool extendFileView(FileView& view);
void closeFileView(FileView& view);

}  // namespace exifac
