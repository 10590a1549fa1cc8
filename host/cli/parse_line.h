// The one reading of a command line, for the tool and each command alike.
#pragma once

#include <optional>
#include <string>

#include "core/expected.h"

namespace CLI {
class App;
}  // namespace CLI

namespace host {

// Reads the command line into `app`'s options: the text of --help or --version, to be shown on
// standard output, or none when the run goes on; a usage error when the line is wrong.
Expected<std::optional<std::string>> parseLine(CLI::App& app, int argc, char** argv);

// The usage error of `mistake`, with where to read more.
Error usageError(const std::string& mistake);

}  // namespace host
