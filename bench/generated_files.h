// Files the benchmark writes for itself: one large file whose Exif block is at its head, and the
// files that spend every bound of the walk.
#pragma once

#include <filesystem>

#include "bench/samples.h"

namespace exifac::bench {

// `small` followed by zero bytes up to `length`: the same Exif block at the head of a long file.
Sample lengthened(const Sample& small, std::size_t length, const std::filesystem::path& path);

// 256 directories holding 65536 entries in all, the most that one walk reads, each entry with
// `tag` and a value at one shared offset, where a text of `textLength` bytes lies (its zero
// included). Tag 272 (camera name) keeps every directory in IFD0's chain; any other tag places
// them in the Exif IFD's chain behind a one-entry IFD0.
Sample fullWalk(std::uint16_t tag, std::size_t textLength, const std::filesystem::path& path);

}  // namespace exifac::bench
