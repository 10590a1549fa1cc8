// The files an index is to read, in the order the tool lists them, set aside in a temporary file
// as the walk finds them and read back one at a time: the plan of a library of any size holds
// none of them in memory.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "reading.h"
#include "report/row_spool.h"

namespace host::catalogue {

class PlannedReads {
 public:
  // Sets aside `reading`, which belongs to the root numbered `owner`.
  void add(std::size_t owner, const Reading& reading);
  // Keeps, of the files set aside, those whose owner `kept` marks: `count` of them.
  void keep(std::vector<bool> kept, std::size_t count);
  std::size_t size() const { return count_; }

  // The next file kept, in order; none after the last, or when the bytes set aside cannot be
  // read back whole (failed() says so).
  std::optional<Reading> next();
  bool failed() const { return failed_; }

 private:
  // Makes `size` bytes after `at_` ready in `buffer_`; false when the spool has no more.
  bool ready(std::size_t size);
  std::optional<std::string_view> record();

  RowSpool spool_;
  std::vector<bool> kept_;
  std::size_t count_ = 0;
  std::size_t given_ = 0;
  std::string buffer_;
  std::size_t at_ = 0;
  bool failed_ = false;
};

}  // namespace host::catalogue
