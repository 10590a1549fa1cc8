// exifac find: the files of the catalogue whose records meet the conditions, as paths or in the
// tool's JSON and CSV forms.
#include "catalogue/query_run.h"
#include "command_line.h"
#include "commands.h"
#include "core/exit_codes.h"
#include "core/text_encoding.h"
#include "error_exit.h"
#include "parse_line.h"

namespace host {

namespace {

using namespace catalogue;

// The sort key and the limit stay texts while CLI11 fills them; readOrder turns them into `order`,
// into which --reverse writes directly. `form` is settled last, from the flags counted.
struct FindOptions {
  std::string db;
  ConditionTexts conditions;
  FindForm form = FindForm::Lines;
  std::string sort = "path";
  std::string limit;  // empty: every file
  FindOrder order;
};

// The order that --sort, --reverse and --limit ask, or the usage error of a key or number wrong.
Expected<void> readOrder(FindOptions& options) {
  const std::optional<SortKey> key = sortKeyNamed(options.sort);
  if (!key) {
    return usageError("--sort: no key named " + displayPath(options.sort, false) +
                      "; the keys: " + sortKeyNames());
  }
  options.order.key = *key;
  // With no limit asked, order.limit keeps the value FindOrder gives it.
  if (options.limit.empty()) return {};
  const bool digits = options.limit.find_first_not_of("0123456789") == std::string::npos;
  // Eighteen digits always fit an unsigned long long, so stoull cannot throw for a number out of
  // range. Every refusal is folded into 0, which the next test reports: 12a fails the digits, a
  // number of 19 digits fails the length, and 0 or 000 is 0 by itself.
  const bool fits = digits && options.limit.size() <= 18;
  options.order.limit = fits ? static_cast<std::size_t>(std::stoull(options.limit)) : 0;
  if (options.order.limit == 0) {
    return usageError("--limit: " + displayPath(options.limit, false) +
                      " is no whole number from 1 up");
  }
  return {};
}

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
  // The flags' pointers are kept for the exclusions below and for the counts read after the parse.
  auto* nul =
      app.add_flag("-0,--null", "each path unchanged and ended by a NUL byte, for xargs -0");
  auto* json = app.add_flag("--json", "one JSON array with an object per file, as exifac --json");
  auto* csv = app.add_flag("--csv", "a table as exifac --csv writes it");
  app.add_option("--sort", options.sort,
                 "the order: " + sortKeyNames() +
                     " (default: path, the order of exifac -r; name in the tree's order, "
                     "IMG_2 before IMG_10; ties by path; files with no date last)")
      ->type_name("KEY");
  app.add_flag("--reverse", options.order.reverse, "the order reversed (files with no date last)");
  app.add_option("--limit", options.limit, "the first N files of the order only")->type_name("N");
  // CLI11 makes an exclusion hold both ways, so these three pairs cover every combination of the
  // three forms.
  nul->excludes(json)->excludes(csv);
  json->excludes(csv);
  if (const std::optional<int> code = parseCommand(app, argc, argv)) return code;
  // Runs after the parse, when the texts are filled; a run that ends with --help returns before a
  // wrong key or limit is looked at.
  if (const Expected<void> order = readOrder(options); !order) {
    return exitWith(order.error(), "find");
  }
  // The exclusions leave at most one of the three counts above zero, so the order of these tests
  // decides nothing; with none given, the form is Lines.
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
  // The conditions and the path are settled before runFind is called, so a mistyped condition ends
  // the run without a query.
  const Expected<Query> query = queryOf(options.db, options.conditions);
  if (!query) return exitWith(query.error(), "find");
  const Expected<void> done = runFind(query->path, query->conditions, options.form, options.order);
  return done ? kAllRead : exitWith(done.error(), "find");
}

}  // namespace host
