// The output formats. A report takes the files that were read, in input order, and writes them.
#pragma once

#include <memory>
#include <ostream>

#include "file_result.h"

namespace host {

class Report {
 public:
  virtual ~Report() = default;
  virtual void add(const FileResult& file) = 0;
  virtual void finish() = 0;
};

// Per file: its attributes with their category paths, then its comment lines. With `raw` the
// plug-in's bytes are written unchanged, else as UTF-8 with odd bytes escaped.
std::unique_ptr<Report> makeTextReport(std::ostream& out, bool raw);

// One JSON array, one object per file, always valid UTF-8.
std::unique_ptr<Report> makeJsonReport(std::ostream& out);

// Every category path once, as a tree, with the attribute values filed under it and the number
// of files that carry each.
std::unique_ptr<Report> makeTreeReport(std::ostream& out, bool raw);

}  // namespace host
