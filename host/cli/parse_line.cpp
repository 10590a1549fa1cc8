/*
 * Runs a CLI11 parse and turns the exceptions that end it into return values, so that callers need
 * no handler of their own.
 */
#include "parse_line.h"

#include <CLI/CLI.hpp>
#include <sstream>

namespace host {

Expected<std::optional<std::string>> parseLine(CLI::App& app, int argc, char** argv) {
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& success) {
    // CLI::Success derives from CLI::ParseError, so its handler has to come first, or --help would
    // be reported as a mistake.
    std::ostringstream text;
    app.exit(success, text);
    return std::optional<std::string>(text.str());
  } catch (const CLI::ParseError& error) {
    return usageError(error.what());
  }
  return std::optional<std::string>();
}

Error usageError(const std::string& mistake) {
  return {ErrorKind::Usage, mistake + "\nRun with --help for more information."};
}

}  // namespace host
