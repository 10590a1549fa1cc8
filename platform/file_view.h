// The bytes of one file for one request, released before the request returns.
#pragma once

#include <cstdint>

#include "tiff/tiff.h"

namespace exifac {

// What a request does with a file's bytes while they are held.
using FileBytesUse = void (*)(ByteView bytes, void* context);

// Opens `path` read-only, hands `use` the file's first bytes up to `size` (the host's length of
// the file) or the file's end, whichever comes first, and releases all before it returns. False
// when the file cannot be opened, or when a read found no memory: `use` then saw less than the
// file holds, and what it made of the bytes is not the file's.
bool useFileView(const char* path, std::uint32_t size, FileBytesUse use, void* context);

}  // namespace exifac
