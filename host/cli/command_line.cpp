/*
 * Gives the catalogue's commands one way to take the catalogue's path and the conditions, and
 * turns what was typed into a Query. The add functions hand CLI11 references to the caller's
 * strings, so they must run before parseCommand, and the strings hold the user's values only after
 * it. queryOf then parses the conditions and settles the path. Errors go back to the caller,
 * except in parseCommand, which prints its own and returns the exit code.
 */
#include "command_line.h"

#include "catalogue/catalogue_file.h"
#include "commands.h"
#include "core/short_names.h"
#include "error_exit.h"
#include "options.h"
#include "parse_line.h"

namespace host::catalogue {

std::string conditionsHelp() {
  return "Conditions (every one must hold; quote each, as 'iso>=1600'):\n" + shortNamesTable() +
         R"(
  NAME           the file has it; a category path as --json shows it works as well
                 ('Exif\絞り値'; 'Exif\撮影時刻' takes its levels too)
  NAME=V         a value is V (a text: blanks at its end left out); V,W: V or W
  NAME!=V        the file has NAME and none of its values is V
  NAME~T         a value holds T, ASCII letters in any case; with * or ?, the whole value
                 matches T as a glob
  NAME=LOW..HIGH numbers and dates, both ends taken; ..HIGH and LOW.. leave one open
  NAME<V, <=, >, >=
                 numbers, dates, or texts in the tree's order (digits as numbers)
  --not COND     the files that fail COND, those without its name too
  A date is 2008, 2008-05 or 2008-05-30, with T15, T15:56 or T15:56:01 after it, and
  covers its whole period. In a value, \, \\ \* \? are the character itself. On a
  category path, a value that is a number (2008, 2.8, 1/125) compares with the number
  the value shows: 2008年 is 2008, F2.8 is 2.8, 1/125秒 is 0.008.)";
}

void addConditionOptions(CLI::App& app, ConditionTexts& texts, const std::string& notOption) {
  app.add_option("CONDITION", texts.met, "what the records must hold")->type_name("");
  // Each use takes one value. Without allow_extra_args(false) a vector option goes on taking
  // values, and in --not A B the text B would be negated too instead of being an operand.
  app.add_option(notOption, texts.failed, "the files that fail this condition (again for more)")
      ->allow_extra_args(false)
      ->type_name("CONDITION");
}

void addCatalogueOption(CLI::App& app, std::string& path) {
  app.add_option("--db", path,
                 "the catalogue (default: $XDG_DATA_HOME/exifac/catalogue.db, else "
                 "~/.local/share/exifac/catalogue.db)")
      ->type_name("FILE");
}

Expected<std::string> cataloguePath(const std::string& named) {
  // An empty name counts as no --db; only this branch can fail.
  if (named.empty()) return defaultCataloguePath();
  return named;
}

std::optional<int> parseCommand(CLI::App& app, int argc, char** argv) {
  const Expected<std::optional<std::string>> shown = parseLine(app, argc, argv);
  if (!shown) return exitWith(shown.error());
  // The outer layer holds the usage error, the inner one a text to show; with neither, the command
  // goes on.
  if (!*shown) return std::nullopt;
  return showText(**shown);
}

Expected<std::vector<Condition>> parseConditions(const ConditionTexts& texts) {
  std::vector<Condition> conditions;
  // Operands come first, then the negated conditions, whatever their order on the command line:
  // --not C A gives A, then C with negated set. The first text that does not parse ends the loop.
  for (const std::vector<std::string>* list : {&texts.met, &texts.failed}) {
    for (const std::string& text : *list) {
      Expected<Condition> condition = parseCondition(text);
      if (!condition) return std::move(condition).error();
      condition->negated = list == &texts.failed;
      conditions.push_back(std::move(*condition));
    }
  }
  return conditions;
}

Expected<Query> queryOf(const std::string& named, const ConditionTexts& texts) {
  Expected<std::vector<Condition>> conditions = parseConditions(texts);
  if (!conditions) return std::move(conditions).error();
  Expected<std::string> path = cataloguePath(named);
  if (!path) return std::move(path).error();
  return Query{std::move(*path), std::move(*conditions)};
}

}  // namespace host::catalogue

// The one place that shows the conditions' help on its own.
int host::conditionsHelpMain(int, char**) {
  return showText(catalogue::conditionsHelp() + '\n');
}
