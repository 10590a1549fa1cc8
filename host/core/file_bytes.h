// What the tool learns of a file before the plug-in sees it: its length and whether it may be
// read (path mode, where the plug-in opens the file itself), or all its bytes (memory mode).
#pragma once

#include <cstdint>
#include <string>

namespace host {

// The length of the regular file at `path`, from one look at it, or an error that names the cause.
std::uint32_t fileSize(const std::string& path, std::string& error);

// True when the file at `path` may be opened for reading, else an error that names the cause. In
// path mode the plug-in opens the file itself: asking whether it may costs less than opening.
bool mayRead(const std::string& path, std::string& error);

// How reading a whole file ended; `cause` (an errno value) tells more of the failures that
// carry one.
enum class WholeRead { Read, Shortened, TooLarge, NotOpened, NotExamined, NotRegular, Failed };

// Reads the regular file at `path` into `bytes`, whose memory is used again, unless it is longer
// than `limit` bytes. It opens first and looks at what it opened, then reads: a pipe or a device
// put in place of the file after another look at the path gives NotRegular at once, never a
// wait. A file that ends sooner than its length said gives Shortened, with what it held.
WholeRead readRegularFile(const std::string& path, std::uint64_t limit, std::string& bytes,
                          int& cause);
// The same for a file opened (without waiting) as `file`, which stays open.
WholeRead readOpenedFile(int file, std::uint64_t limit, std::string& bytes, int& cause);

// The bytes of the regular file at `path`, read whole, or an error that names the cause.
struct FileBytes {
  std::string bytes;
  std::string error;  // empty when every byte was read
};

// As readRegularFile reads them, of at most 4 GiB - 1 bytes: what a request can describe.
FileBytes readFileBytes(const std::string& path);

// Reads the whole of a regular file of at most `limit` bytes into `bytes` (whose memory is
// used again), or gives false and the cause.
bool readWholeFile(const std::string& path, std::uint64_t limit, std::string& bytes,
                   std::string& cause);

}  // namespace host
