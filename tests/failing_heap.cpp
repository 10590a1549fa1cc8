#include "tests/failing_heap.h"

#include <cstdlib>

#include "record/heap.h"

namespace exifac {
namespace {

std::size_t refused = 0;
std::size_t asked = 0;
std::size_t held = 0;

// Counts one allocation; false when it is the one to refuse.
bool grant() {
  return ++asked != refused;
}

}  // namespace

void* heapAlloc(std::size_t bytes) {
  void* block = grant() ? std::malloc(bytes) : nullptr;
  held += block != nullptr ? 1 : 0;
  return block;
}

void heapFree(void* block) {
  if (block == nullptr) return;
  --held;
  std::free(block);
}

namespace test {

void refuseAllocation(std::size_t k) {
  refused = k;
  asked = 0;
  held = 0;
}

bool refusalReached() {
  return refused != 0 && asked >= refused;
}

std::size_t allocationsAsked() {
  return asked;
}

std::size_t blocksHeld() {
  return held;
}

}  // namespace test
}  // namespace exifac
