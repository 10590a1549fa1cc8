// What the tool learns of a file before the plug-in sees it: its length and whether it may be
// read (path mode, where the plug-in opens the file itself), or all its bytes (memory mode).
#pragma once

#include <cstdint>
#include <string>

#include "expected.h"

namespace host {

// The length of the regular file at `path`, from one look at it, or the error that names the
// cause.
Expected<std::uint32_t> fileSize(const std::string& path);
// The length of a regular file of `size` bytes that the caller's own look found, or the error
// that fileSize would give.
Expected<std::uint32_t> sizeToDescribe(std::uint64_t size);

// Whether the file at `path` may be opened for reading, or the error that names the cause. In
// path mode the plug-in opens the file itself, and this tells why it gave no record.
Expected<void> mayRead(const std::string& path);

// How reading a whole file ended. The folders the tool writes in tell these apart for themselves;
// every other reader gets an Expected below.
enum class WholeRead { Read, Shortened, TooLarge, NotOpened, NotExamined, NotRegular, Failed };

struct ReadEnd {
  WholeRead how;
  int cause = 0;  // the errno value that tells more of a failure that carries one
};

// Reads the regular file opened (without waiting) as `file`, which stays open, into `bytes`,
// whose memory is used again, unless it is longer than `limit` bytes. It looks at what was
// opened, then reads: a pipe or a device put in place of the file gives NotRegular at once,
// never a wait. A file that ends sooner than its length said gives Shortened, with what it held.
ReadEnd readOpenedFile(int file, std::uint64_t limit, std::string& bytes);

// The bytes of the regular file at `path`, read whole, opened as readOpenedFile takes it, of at
// most 4 GiB - 1 bytes (what a request can describe), or the error that names the cause.
Expected<std::string> readFileBytes(const std::string& path);

// Reads the whole of the regular file at `path` of at most `limit` bytes into `bytes` (whose
// memory is used again), what it holds when it was shortened meanwhile, or gives the cause.
Expected<void> readWholeFile(const std::string& path, std::uint64_t limit, std::string& bytes);

}  // namespace host
