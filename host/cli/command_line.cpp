#include "command_line.h"

#include "catalogue/catalogue_file.h"
#include "commands.h"
#include "error_exit.h"
#include "options.h"
#include "parse_line.h"

namespace host::catalogue {

const char* const kConditionsHelp =
    R"(Conditions (every one must hold; a file holds one when some attribute does):
  CATPATH        an attribute under this category path, as --json shows it
                 ('Exif\絞り値'; 'Exif\撮影時刻' takes its levels too)
  CATPATH=VALUE  one whose value is VALUE ('Exif\カメラ名=Canon EOS 40D')
  CATPATH~TEXT   one whose value holds TEXT, ASCII letters in any case
  CATPATH<VALUE, <=, >, >=
                 compared in the tree's order, digits as numbers
  The value is the part --json shows as "Value". Where VALUE is a number (2008, 2.8,
  1/125), values compare by the number they show: 2008年 is 2008, F2.8 is 2.8, 1/125秒
  is 0.008, and an APEX value shows its first ('Exif\ISO感度>=1600').)";

void addCatalogueOption(CLI::App& app, std::string& path) {
  app.add_option("--db", path,
                 "the catalogue (default: $XDG_DATA_HOME/exifac/catalogue.db, else "
                 "~/.local/share/exifac/catalogue.db)")
      ->type_name("FILE");
}

Expected<std::string> cataloguePath(const std::string& named) {
  if (named.empty()) return defaultCataloguePath();
  return named;
}

std::optional<int> parseCommand(CLI::App& app, int argc, char** argv) {
  const Expected<std::optional<std::string>> shown = parseLine(app, argc, argv);
  if (!shown) return exitWith(shown.error());
  if (!*shown) return std::nullopt;
  return showText(**shown);
}

Expected<std::vector<Condition>> parseConditions(const std::vector<std::string>& texts) {
  std::vector<Condition> conditions;
  for (const std::string& text : texts) {
    Expected<Condition> condition = parseCondition(text);
    if (!condition) return std::move(condition).error();
    conditions.push_back(std::move(*condition));
  }
  return conditions;
}

Expected<Query> queryOf(const std::string& named, const std::vector<std::string>& texts) {
  Expected<std::vector<Condition>> conditions = parseConditions(texts);
  if (!conditions) return std::move(conditions).error();
  Expected<std::string> path = cataloguePath(named);
  if (!path) return std::move(path).error();
  return Query{std::move(*path), std::move(*conditions)};
}

}  // namespace host::catalogue

// The one place that shows the conditions' help on its own.
int host::conditionsHelpMain(int, char**) {
  return showText(std::string(catalogue::kConditionsHelp) + '\n');
}
