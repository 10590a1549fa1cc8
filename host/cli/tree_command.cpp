// exifac tree: the category tree with its counts from the catalogue, as exifac --tree prints it
// from the files, without reading a file.
#include "catalogue/query_run.h"
#include "command_line.h"
#include "commands.h"
#include "core/exit_codes.h"
#include "error_exit.h"

namespace host {

namespace {

using namespace catalogue;

// Filled during the parse through references, so it must outlive the app in parse. db and
// conditions make the query; raw matters only to the printing.
struct TreeOptions {
  std::string db;
  ConditionTexts conditions;
  bool raw = false;
};

// Gives an exit code when the run ends with the command line, and none when treeMain should go on.
std::optional<int> parse(int argc, char** argv, TreeOptions& options) {
  CLI::App app(
      "Prints the category tree of the catalogue's files with the number of files that "
      "carry each value, as exifac --tree prints it for the same files; with conditions, "
      "of the files that meet them.",
      "exifac tree");
  app.footer(conditionsHelp() +
             "\n\nExit codes: 0; 2 usage error, or no catalogue.\n\n"
             "Example:\n  exifac tree 'Exif\\カメラ名~canon'");
  addCatalogueOption(app, options.db);
  addConditionOptions(app, options.conditions, "--not");
  app.add_flag("--raw", options.raw, "write the plug-in's code page 932 bytes unchanged");
  return parseCommand(app, argc, argv);
}

}  // namespace

// Each step can end the run: a code from parse is returned as it is, while an error from queryOf
// or runTree goes to exitWith under the name "tree". The query stays alive here while runTree uses
// its path and conditions.
int treeMain(int argc, char** argv) {
  TreeOptions options;
  if (const std::optional<int> code = parse(argc, argv, options)) return *code;
  const Expected<Query> query = queryOf(options.db, options.conditions);
  if (!query) return exitWith(query.error(), "tree");
  const Expected<void> done = runTree(query->path, query->conditions, options.raw);
  return done ? kAllRead : exitWith(done.error(), "tree");
}

}  // namespace host
