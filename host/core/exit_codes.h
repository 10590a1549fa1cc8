// The tool's exit codes, the same for every command: 0 when every file was read; 1 when some
// file was not read, or output, the catalogue or the gallery was not written; 2 for a usage error
// or a refusal.
#pragma once

#include <array>
#include <cstddef>

#include "expected.h"

namespace host {

constexpr int kAllRead = 0;
constexpr int kSomeNotRead = 1;
constexpr int kOutputNotWritten = 1;
constexpr int kUsageError = 2;

// The one table from an Error's kind to the code a command exits with, in ErrorKind's order.
constexpr std::array<int, 4> kExitCodeOfKind = {
    kSomeNotRead,       // NotRead
    kOutputNotWritten,  // NotWritten
    kUsageError,        // Usage
    kUsageError,        // Refused
};

constexpr int exitCodeOf(ErrorKind kind) {
  return kExitCodeOfKind[static_cast<std::size_t>(kind)];
}

}  // namespace host
