// What the catalogue's commands share on their command lines: the catalogue's place, the
// conditions, and the parse that ends a run with --help or a usage error.
#pragma once

#include <CLI/CLI.hpp>

#include <optional>
#include <string>
#include <vector>

#include "core/condition.h"
#include "core/expected.h"

namespace host::catalogue {

// Adds --db FILE, filled into `path`.
void addCatalogueOption(CLI::App& app, std::string& path);

// The catalogue named, or the default one.
Expected<std::string> cataloguePath(const std::string& named);

// Parses the command's arguments (argv[0] is its name); returns the exit code when the run ends
// here: after --help, written to standard output, or on a usage error, reported on standard
// error.
std::optional<int> parseCommand(CLI::App& app, int argc, char** argv);

// The conditions given, or a usage error.
Expected<std::vector<Condition>> parseConditions(const std::vector<std::string>& texts);

// What a command that queries the catalogue asks: its path and the conditions.
struct Query {
  std::string path;
  std::vector<Condition> conditions;
};

// The query of --db `named` and the conditions' texts.
Expected<Query> queryOf(const std::string& named, const std::vector<std::string>& texts);

// Lines of the help that every catalogue command has.
extern const char* const kConditionsHelp;

}  // namespace host::catalogue
