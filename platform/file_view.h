// The bytes of one file for one request, released before the request returns.
#pragma once

#include <cstdint>

#include "tiff/tiff.h"
#include "tiff/window_cache.h"

namespace exifac {

struct FileView {
  // The file's first bytes up to `size` (the host's length of the file) or the file's end,
  // whichever comes first.
  ByteView bytes;
  // Resources of the platform, released by closeFileView in the reverse order of acquisition.
  std::intptr_t file = -1;
  std::intptr_t mapping = -1;
  void* mapped = nullptr;
  WindowCache window;  // where the bytes are read on demand, when they are not mapped
};

// Opens `path` read-only and presents its bytes. False when anything fails; all is released then.
// A view refers to itself: it stays where it was opened until it is closed.
bool openFileView(const char* path, std::uint32_t size, FileView& view);
void closeFileView(FileView& view);

}  // namespace exifac
