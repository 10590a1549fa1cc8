// exifac find: the files of the catalogue whose records meet the conditions, as paths or in the
// tool's JSON and CSV forms.
#include "catalogue/query_run.h"
#include "command_line.h"
#include "commands.h"
#include "core/exit_codes.h"
#include "error_exit.h"

namespace host {

namespace {

using namespace catalogue;

struct FindOptions {
  std::string db;
  ConditionTexts conditions;
  FindForm form = FindForm::Lines;
};

std::optional<int> parse(int argc, char** argv, FindOptions& options) {
  CLI::App app(
      "Lists the files of the catalogue whose records meet every condition, in the "
      "order exifac -r lists them; no condition lists them all.",
      "exifac find");
  app.footer(conditionsHelp() +
             "\n\nPaths are one a line, bytes that are no UTF-8 and control characters\n"
             "escaped as \\xNN, as exifac shows them; -0 writes them unchanged.\n\n"
             "Exit codes: 0 (also when no file matches); 2 usage error, or no catalogue.\n\n"
             "Example:\n  exifac find 'Exif\\ISO感度>=1600' -0 | xargs -0 ls");
  addCatalogueOption(app, options.db);
  addConditionOptions(app, options.conditions, "--not");
  auto* nul =
      app.add_flag("-0,--null", "each path unchanged and ended by a NUL byte, for xargs -0");
  auto* json = app.add_flag("--json", "one JSON array with an object per file, as exifac --json");
  auto* csv = app.add_flag("--csv", "a table as exifac --csv writes it");
  nul->excludes(json)->excludes(csv);
  json->excludes(csv);
  if (const std::optional<int> code = parseCommand(app, argc, argv)) return code;
  options.form = nul->count()    ? FindForm::Nul
                 : json->count() ? FindForm::Json
                 : csv->count()  ? FindForm::Csv
                                 : FindForm::Lines;
  return std::nullopt;
}

}  // namespace

int findMain(int argc, char** argv) {
  FindOptions options;
  if (const std::optional<int> code = parse(argc, argv, options)) return *code;
  const Expected<Query> query = queryOf(options.db, options.conditions);
  if (!query) return exitWith(query.error(), "find");
  const Expected<void> done = runFind(query->path, query->conditions, options.form);
  return done ? kAllRead : exitWith(done.error(), "find");
}

}  // namespace host
