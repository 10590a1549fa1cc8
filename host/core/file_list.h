// Turns the command line's operands into the list of files to read, in a stable order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "expected.h"
#include "folder_walk.h"
#include "ordered_runner.h"

namespace host {

// A file to read, or a place that could not be listed together with the cause.
struct Input {
  std::string path;
  std::optional<Error> failure;  // why the path gives no file to read
  // The size of the regular file there, when the caller's own look found it: not looked at again.
  std::optional<std::uint64_t> size;
};

// Operands keep their order; a folder gives the files directly in it, sorted by name, and with
// `recursive` those of its sub-folders too, depth first, hidden folders left out (without it,
// sub-folders are passed over). A folder that holds a gallery's marker (kGalleryMarker) gives
// nothing, named or found. Anything but files and folders inside a folder is passed over; an
// operand that is no folder is taken as a file, to be checked when it is read.
std::vector<Input> listInputs(const std::vector<std::string>& operands, bool recursive);

// The same inputs one at a time, each folder listed only once its turn comes, so that a walk
// of any size holds no more than the listings of the folders it is in.
class InputWalk {
 public:
  InputWalk(std::vector<std::string> operands, bool recursive);

  // The next input; none once all are given.
  std::optional<Input> next();
  // How many inputs are sure to come still: the files listed and the operands not begun, or
  // kManyLeft while folders are still to be walked.
  std::size_t left() const;

 private:
  const std::vector<std::string> operands_;
  const bool recursive_;
  std::size_t nextOperand_ = 0;
  std::optional<FolderCursor> folder_;  // the walk of the folder operand it is in
};

// Every input still to come.
std::vector<Input> allInputs(InputWalk& walk);

// The paths listed in the file at `source` ("-" for standard input), one a line (a CR before the
// line feed is dropped), or with `nulSeparated` each ended by a NUL byte; empty entries are
// skipped. A usage error names the list and the cause when it cannot be read.
Expected<std::vector<std::string>> readPathList(const std::string& source, bool nulSeparated);

}  // namespace host
