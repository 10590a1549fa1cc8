// The allocator of the memory-exhaustion tests, linked in place of plugin/heap.cpp: it refuses
// one chosen allocation and counts the blocks that are still held.
#pragma once

#include <cstddef>

namespace exifac::test {

// From now on, refuse the `k`-th allocation (counted from 1; 0 refuses none). Resets the counts.
void refuseAllocation(std::size_t k);
// Whether the refused allocation was asked for since the last refuseAllocation.
bool refusalReached();
// Allocations asked for since the last refuseAllocation.
std::size_t allocationsAsked();
// Blocks handed out and not yet freed.
std::size_t blocksHeld();

}  // namespace exifac::test
