// The one door to the process heap. Every allocation of the plug-in passes here, so that a test
// build can link an allocator that fails on purpose; the shipped one forwards to the C library.
#pragma once

#include <cstddef>

namespace exifac {

void* heapAlloc(std::size_t bytes);
void heapFree(void* block);

}  // namespace exifac
