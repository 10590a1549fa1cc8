// The command line of the host tool.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/exit_codes.h"
#include "core/file_list.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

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

// Fills `options`; returns the exit code when the run ends here: after --help or --version,
// whose text it leaves in `shown` for standard output, or on a usage error, which it reports on
// standard error.
std::optional<int> parseOptions(int argc, char** argv, Options& options, std::string& shown);

// The default of -j: the number of cores.
unsigned defaultThreadCount();

// The options that the tool, `exifac index` and `exifac html` share: --files-from with -0
// (returned, to check that it comes with a list), --plugin, and -j with its help `help`.
CLI::Option* addPathListOptions(CLI::App& app, std::string& pathList, bool& nulSeparated);
void addPluginOption(CLI::App& app, std::string& plugin);
void addJobsOption(CLI::App& app, unsigned& threads, const std::string& help);

// The files that the operands and the --files-from list name, the list's after the operands, as
// listInputs gives them. Throws as readPathList does when the list cannot be read.
std::vector<Input> inputsOf(const Options& options);

}  // namespace host
