// exifac find: the files of the catalogue whose records meet the conditions, as paths or in the
// tool's JSON and CSV forms.
#include <iostream>

#include "catalogue/catalogue_file.h"
#include "catalogue/catalogue_reader.h"
#include "command_line.h"
#include "commands.h"
#include "core/text_encoding.h"
#include "error_exit.h"
#include "options.h"
#include "report/output.h"
#include "report/report.h"

namespace host {

namespace {

using namespace catalogue;

enum class Form { Lines, Nul, Json, Csv };

struct FindOptions {
  std::string db;
  std::vector<std::string> conditions;
  Form form = Form::Lines;
};

std::optional<int> parse(int argc, char** argv, FindOptions& options) {
  CLI::App app(
      "Lists the files of the catalogue whose records meet every condition, in the "
      "order exifac -r lists them; no condition lists them all.",
      "exifac find");
  app.footer(std::string(kConditionsHelp) +
             "\n\nPaths are one a line, bytes that are no UTF-8 and control characters\n"
             "escaped as \\xNN, as exifac shows them; -0 writes them unchanged.\n\n"
             "Exit codes: 0 (also when no file matches); 2 usage error, or no catalogue.\n\n"
             "Example:\n  exifac find 'Exif\\ISO感度>=1600' -0 | xargs -0 ls");
  addCatalogueOption(app, options.db);
  app.add_option("CONDITION", options.conditions, "what the records must hold")->type_name("");
  auto* nul =
      app.add_flag("-0,--null", "each path unchanged and ended by a NUL byte, for xargs -0");
  auto* json = app.add_flag("--json", "one JSON array with an object per file, as exifac --json");
  auto* csv = app.add_flag("--csv", "a table as exifac --csv writes it");
  nul->excludes(json)->excludes(csv);
  json->excludes(csv);
  if (const std::optional<int> code = parseCommand(app, argc, argv)) return code;
  options.form = nul->count()    ? Form::Nul
                 : json->count() ? Form::Json
                 : csv->count()  ? Form::Csv
                                 : Form::Lines;
  return std::nullopt;
}

std::unique_ptr<Report> reportFor(Form form, Output& out) {
  if (form == Form::Json) return makeJsonReport(out);
  if (form == Form::Csv) return makeCsvReport(out);
  return nullptr;
}

// Paths one a line as the tool shows them, or unchanged with a NUL byte after each.
void writePaths(const CatalogueReader& reader, const std::vector<Condition>& conditions, Form form,
                Output& out) {
  for (const std::string& path : reader.paths(conditions)) {
    if (form == Form::Nul) {
      out.write(path);
      out.write(std::string_view("", 1));
    } else {
      out.write(displayPath(path, false) + '\n');
    }
    if (out.failed()) return;
  }
}

int find(const FindOptions& options, const std::vector<Condition>& conditions) {
  const CatalogueReader reader(cataloguePath(options.db));
  Output out(stdout, options.form != Form::Nul);
  const std::unique_ptr<Report> report = reportFor(options.form, out);
  if (!report) {
    writePaths(reader, conditions, options.form, out);
    return finishOutput(out, kAllRead);
  }
  reader.forEachFile(conditions, [&](const StoredFile& stored) {
    FileResult file = stored.result();
    report->prepare(file);
    report->add(file);
  });
  report->finish();
  return finishOutput(out, kAllRead);
}

}  // namespace

int findMain(int argc, char** argv) {
  FindOptions options;
  if (const std::optional<int> code = parse(argc, argv, options)) return *code;
  const Expected<std::vector<Condition>> conditions = parseConditions(options.conditions);
  if (!conditions) return exitWith(conditions.error());
  try {
    return find(options, *conditions);
  } catch (const std::exception& e) {
    report(e.what());
    return kUsageError;
  }
}

}  // namespace host
