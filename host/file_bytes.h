// What the tool learns of a file before the plug-in sees it: its length and whether it may be
// read (path mode, where the plug-in opens the file itself), or all its bytes (memory mode).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

// The length of the regular file at `path`, from one look at it, or an error that names the cause.
std::uint32_t fileSize(const std::string& path, std::string& error);

// True when the file at `path` may be opened for reading, else an error that names the cause. In
// path mode the plug-in opens the file itself: asking whether it may costs less than opening.
bool mayRead(const std::string& path, std::string& error);

// The bytes of the regular file at `path`, read whole, or an error that names the cause.
struct FileBytes {
  std::vector<unsigned char> bytes;
  std::string error;  // empty when every byte was read
};

// Opens the file first and looks at what it opened, then reads it: a pipe or a device put in
// place of the file after another look at the path gives an error at once, never a wait.
FileBytes readFileBytes(const std::string& path);

}  // namespace host
