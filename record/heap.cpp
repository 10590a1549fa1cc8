/*
 * Forwards to malloc and free unchanged, so a failed allocation reaches the caller as null.
 */
#include "record/heap.h"

#include <cstdlib>

namespace exifac {

void* heapAlloc(std::size_t bytes) {
  return std::malloc(bytes);
}
void heapFree(void* block) {
  std::free(block);
}

}  // namespace exifac
