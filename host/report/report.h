// The output formats. A report takes the files that were read, in input order, and writes them.
#pragma once

#include <memory>
#include <string>

#include "core/file_result.h"
#include "output.h"

namespace host {

class Report {
 public:
  virtual ~Report() = default;
  // Makes the file's part of the output as far as it stands on its own, in `file.rendered`, and
  // drops what `add` will not need. Called on worker threads, in any order, so that the work is
  // shared out, and memory is given back by the thread that took it.
  virtual void prepare(FileResult& file) const = 0;
  // Called on one thread with the prepared files in input order.
  virtual void add(const FileResult& file) = 0;
  virtual void finish() = 0;
};

// Per file: its attributes with their category paths, then its comment lines. With `raw` the
// plug-in's bytes are written unchanged, else as UTF-8 with odd bytes escaped.
std::unique_ptr<Report> makeTextReport(Output& out, bool raw);

// One JSON array, one object per file, always valid UTF-8.
std::unique_ptr<Report> makeJsonReport(Output& out);

// Every category path once, as a tree, with the attribute values filed under it and the number
// of files that carry each.
std::unique_ptr<Report> makeTreeReport(Output& out, bool raw);

// A table: a row per file, a column per category path, each cell the attributes' values.
std::unique_ptr<Report> makeCsvReport(Output& out);

}  // namespace host
