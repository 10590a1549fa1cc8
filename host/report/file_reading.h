// Reading files through the plug-in, as every command that reads them does: on the runner's
// threads, each file not read named on standard error with its cause and counted, and each
// handed on in input order.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "core/file_list.h"
#include "core/file_request.h"
#include "progress_bar.h"

namespace host {

struct FileReading {
  Delivery delivery = Delivery::Path;
  unsigned threads = 1;
  // On the reading thread, once file i is read: what can be done there at the same time as the
  // other files. It may still set the file's failure.
  std::function<void(std::size_t, FileResult&)> prepare;
  // Before a file not read is named: output that must come out first.
  std::function<void()> beforeNaming;
  std::string note;  // shown after the progress bar
};

struct FileCounts {
  std::size_t read = 0;
  std::size_t failed = 0;
};

// Reads the file of each of the `count` inputs, but for an input that has an error already, and
// hands each file, read or not, to `take` in order, which stops the run by returning false. A
// file not read is named first, with its cause, the bar hidden. The counts are of the files
// handed on.
FileCounts readFiles(const Plugin& plugin, const FileReading& reading, ProgressBar& bar,
                     std::size_t count, const std::function<Input(std::size_t)>& inputOf,
                     const std::function<bool(FileResult&)>& take);

// The same for the inputs of a walk, taken as their turn comes.
FileCounts readFiles(const Plugin& plugin, const FileReading& reading, ProgressBar& bar,
                     InputWalk& inputs, const std::function<bool(FileResult&)>& take);

}  // namespace host
