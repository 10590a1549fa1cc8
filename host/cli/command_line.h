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

// The texts of the conditions: those the files must meet and those they must fail.
struct ConditionTexts {
  std::vector<std::string> met;
  std::vector<std::string> failed;
};

// Adds the conditions as operands and `notOption` (--not, or html's --where-not).
void addConditionOptions(CLI::App& app, ConditionTexts& texts, const std::string& notOption);

// The conditions given, or a usage error.
Expected<std::vector<Condition>> parseConditions(const ConditionTexts& texts);

// What a command that queries the catalogue asks: its path and the conditions.
struct Query {
  std::string path;
  std::vector<Condition> conditions;
};

// The query of --db `named` and the conditions' texts.
Expected<Query> queryOf(const std::string& named, const ConditionTexts& texts);

// The help of the conditions: the short names, the syntax and how values compare.
std::string conditionsHelp();

}  // namespace host::catalogue
