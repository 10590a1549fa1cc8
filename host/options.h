// The command line of the host tool.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace host {

enum class Format { Text, Json, Tree, Csv };

struct Options {
  std::vector<std::string> operands;
  std::string pathList;  // the file that lists more paths, "-" for standard input; empty: none
  bool nulSeparated = false;
  std::string plugin;  // empty for the library beside the executable
  Format format = Format::Text;
  bool raw = false;
  bool recursive = false;
  bool memory = false;
  bool info = false;
  bool recordsOnly = false;
  unsigned threads = 1;
};

// Exit codes.
constexpr int kAllRead = 0;
constexpr int kSomeNotRead = 1;
constexpr int kOutputNotWritten = 1;
constexpr int kUsageError = 2;

// The number of cores, the default of -j; and the check of -j's value: empty when it is a whole
// number from 1 to 256, else the message that says so.
unsigned defaultThreadCount();
std::string threadCountError(std::string& text);

// Fills `options`; returns the exit code when the run ends here: after --help or --version,
// whose text it leaves in `shown` for standard output, or on a usage error, which it reports on
// standard error.
std::optional<int> parseOptions(int argc, char** argv, Options& options, std::string& shown);

}  // namespace host
