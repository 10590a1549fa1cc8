// The command line of the host tool.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace host {

enum class Format { Text, Json, Tree };

struct Options {
  std::vector<std::string> operands;
  std::string plugin;  // empty for the library beside the executable
  Format format = Format::Text;
  bool raw = false;
  bool recursive = false;
  bool memory = false;
  bool info = false;
  unsigned threads = 1;
};

// Exit codes.
constexpr int kAllRead = 0;
constexpr int kSomeNotRead = 1;
constexpr int kUsageError = 2;

// Fills `options`; returns the exit code when the run ends here: after --help or --version, or
// on a usage error, which it reports on standard error.
std::optional<int> parseOptions(int argc, char** argv, Options& options);

}  // namespace host
