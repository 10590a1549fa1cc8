/*
 * Forwards each heap call to the C library, so a block from any of the three allocating calls goes
 * back through heapFree.
 */
#include "plugin/heap.h"

#include <cstdlib>

namespace exifac {

void* heapAlloc(std::size_t bytes) {
  return std::malloc(bytes);
}
void* heapZeroAlloc(std::size_t bytes) {
  return std::calloc(1, bytes);
}
void* heapResize(void* block, std::size_t bytes) {
  return std::realloc(block, bytes);
}
void heapFree(void* block) {
  std::free(block);
}

}  // namespace exifac
