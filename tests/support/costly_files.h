// Files built to make an Exif reader work hard, each a whole JPEG in memory: the shapes that
// give other readers endless loops, long walks and huge allocations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tests/support/exif_fixture.h"

namespace exifac::test {

// IFD0 of `entries` Model entries, each with its own short text.
Bytes wideDirectory(std::uint16_t entries);

// An Exif IFD of `entries` capture times that all point at one time: seven additions each.
Bytes wideExifIfd(std::uint16_t entries);

// An IFD0 chain of `directories` directories, each with an inline Model text, whose last one
// leads back to the first.
Bytes loopingChain(std::size_t directories);

// An IFD0 chain of `directories` directories, each with an inline Model text, that all point at
// one Exif IFD of 60000 entries: walked once, it leaves the entry budget for every Model.
Bytes sharedExifIfd(std::size_t directories);

// IFD0 of `entries` Model entries that all point at one text of `textLength` bytes with no zero
// byte, running to the end of the data.
Bytes unterminatedText(std::uint16_t entries, std::size_t textLength);

// A file that reaches one of the request's budgets, and what to call it.
struct BudgetFile {
  const char* name;
  Bytes bytes;
};

// One file for each budget, each with an entry read just within it and one just past it: the
// record's bytes, the bytes of texts read, the directory entries and the directories. Every build
// must give each the same record: the unit suite pins them, the same-bytes stage compares builds.
std::vector<BudgetFile> filesAtTheBudgets();

}  // namespace exifac::test
