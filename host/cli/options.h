// The command line of the host tool.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/exit_codes.h"
#include "core/expected.h"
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

// What the command line asks: a run with `options`, or, with --help or --version, only the text
// `shown` on standard output.
struct CommandLine {
  Options options;
  std::optional<std::string> shown;
};

// The command line, or a usage error that points to --help.
Expected<CommandLine> parseOptions(int argc, char** argv);

// The paragraph of each command's help that says which files a folder gives (core/walk_rule.h).
extern const char* const kFoldersHelp;

// The default of -j: the number of cores.
unsigned defaultThreadCount();

// The options that the tool, `exifac index` and `exifac html` share: --files-from with -0 (a
// usage error without a list), --plugin, and -j with its help `help`.
void addPathListOptions(CLI::App& app, std::string& pathList, bool& nulSeparated);
void addPluginOption(CLI::App& app, std::string& plugin);
void addJobsOption(CLI::App& app, unsigned& threads, const std::string& help);

// The files that the operands and the --files-from list name, the list's after the operands, as
// listInputs gives them, or readPathList's error when the list cannot be read.
Expected<std::vector<Input>> inputsOf(const Options& options);
// The same files as a walk that lists each folder once its turn comes.
Expected<InputWalk> inputWalkOf(const Options& options);

}  // namespace host
