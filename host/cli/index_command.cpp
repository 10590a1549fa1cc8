// exifac index: reads the JPEGs under the roots through the plug-in into the catalogue, only
// those that are new or changed since the last index, and removes those that are gone.
#include <memory>

#include "catalogue/index_check.h"
#include "catalogue/index_run.h"
#include "command_line.h"
#include "commands.h"
#include "core/file_list.h"
#include "error_exit.h"
#include "options.h"
#include "parse_line.h"

namespace host {

namespace {

using namespace catalogue;

// Ends with an empty line, because parse appends the folders' help directly to it.
const char* const kIndexFooter =
    R"(Reads the photos of each folder PATH (Folders, below), and any file PATH named,
through the plug-in as exifac does, and keeps each file's record in the catalogue.
A second index reads only the files that are new, whose size, modification time,
change time or inode changed, that another plug-in read, or that could not be read;
it removes a file only when the folder that held it was listed whole without it, or
with it as a file that no root takes any more. With no PATH it looks again at every
root it holds; a root inside a PATH named is looked at with it.

A root that is missing, cannot be listed, is on another device than it was (a disk
not mounted), or none of whose files is at its place any more, is held back: all
that belongs to it stays as it was and nothing under it is read, one line names it
with its files and why, and its row in the catalogue says since when. It is held,
index after index, until one of its files is back; --prune holds no root. A file
belongs to the innermost root that takes it in. A link put in place of a folder is
never followed.

--check and --repair read no photo: they recount from the rows what the catalogue
keeps beside them (the counts of each pair and its first file, the pairs of each
file, the totals, the folders), print each difference one a line, and --repair
rewrites them in one transaction.

Each batch of files is one transaction: an index stopped at any moment keeps every
batch it committed, and the next one reads the rest. Readers (exifac find, tree, the
sqlite3 shell) may query the catalogue meanwhile; a second index waits for the first,
naming it. A catalogue an earlier exifac made is brought up to date first.

)";

// Holds the end of the help, apart from kIndexFooter so that the folders' help, a text shared with
// other commands, can stand between the two.
const char* const kIndexExits = R"(Exit codes:
  0  every file was read and written; --check, --repair: the catalogue is sound
  1  some file or folder could not be read, a root was held back, or the catalogue
     could not be written (it is as it was at its last commit); --check: a
     difference; --repair: one the rows cannot mend
  2  usage error, a file that is no catalogue of ours, or a plug-in that cannot be
     loaded

Example:
  exifac index -r ~/Pictures   then: exifac index   (looks again, reads what changed))";

// `run` goes to runIndex as a whole, so options that steer the index itself are bound straight to
// its members. The others are used up in this file: to find the catalogue, the list of paths and
// the plug-in, and to choose between indexing and checking.
struct IndexOptions {
  std::string db;
  std::string pathList;
  bool nulSeparated = false;
  std::string plugin;
  bool check = false;
  bool repair = false;
  IndexSettings run;
};

// Returns an exit code when the run ends here, after a help or a usage error, and nothing when the
// command is to go on with `options` filled.
std::optional<int> parse(int argc, char** argv, IndexOptions& options) {
  CLI::App app("Reads JPEG files through the plug-in into the catalogue, or brings it up to date.",
               "exifac index");
  app.footer(kIndexFooter + std::string(kFoldersHelp) + kIndexExits);
  addCatalogueOption(app, options.db);
  app.add_option("PATH", options.run.paths, "folders whose photos are read, or files")
      ->type_name("");
  app.add_flag("-r,--recursive", options.run.recursive,
               "read the sub-folders too, hidden ones left out (kept for the next index)");
  addPathListOptions(app, options.pathList, options.nulSeparated);
  addJobsOption(app, options.run.threads,
                "files read at the same time (default: " + std::to_string(kDefaultJobs) + ")");
  addPluginOption(app, options.plugin);
  app.add_flag("--prune", options.run.prune,
               "hold no root back: remove the files of missing roots, take roots on another "
               "device as they are now, and let a root's every file go");
  app.add_flag("--check", options.check,
               "read no photo: recount what the catalogue keeps beside its rows and print each "
               "difference");
  app.add_flag("--repair", options.repair,
               "read no photo: rewrite what the catalogue keeps beside its rows from the rows, "
               "in one transaction");
  app.add_flag("--quiet", options.run.quiet, "no summary line at the end");
  app.add_flag("-v,--verbose", options.run.verbose,
               "a line on standard error for every batch committed");
  // The range is tested during the parse, so a batch of 0 files or of more than 1,000,000 is a
  // usage error and does not reach runIndex.
  app.add_option("--batch", options.run.batch,
                 "files in one transaction at most (default: 10000; a batch also ends after a "
                 "second)")
      ->check(CLI::Range(std::size_t{1}, std::size_t{1'000'000}))
      ->type_name("N");
  if (const std::optional<int> code = parseCommand(app, argc, argv)) return code;
  // Tested by hand after the parse, because one message covers several options: --check and
  // --repair work on the whole catalogue, while a PATH, a list of files, -r and --prune steer
  // which files are indexed or removed.
  const bool counts = options.check || options.repair;
  const bool roots = !options.run.paths.empty() || !options.pathList.empty() ||
                     options.run.recursive || options.run.prune;
  // One mistake is reported, the first that applies: --check --repair -r names the pair of modes,
  // --check -r the second message. A null pointer means that the options go together.
  const char* const mistake =
      options.check && options.repair ? "--check excludes --repair"
      : counts && roots ? "--check and --repair exclude PATH, --files-from, -r and --prune"
                        : nullptr;
  if (mistake) return exitWith(usageError(mistake));
  return std::nullopt;
}

// The files listed, the catalogue's path and the plug-in: what the index needs before it runs.
Expected<int> prepareAndIndex(IndexOptions& options) {
  // The paths of the list are added after those on the command line, so both can be given in one
  // run. This must come before runIndex, which sees only the joined list.
  if (!options.pathList.empty()) {
    Expected<std::vector<std::string>> listed =
        readPathList(options.pathList, options.nulSeparated);
    if (!listed) return std::move(listed).error();
    for (std::string& named : *listed) options.run.paths.push_back(std::move(named));
  }
  const Expected<std::string> path = cataloguePath(options.db);
  if (!path) return path.error();
  // Only the default place is made when it is missing; for a catalogue named with --db nothing is
  // created here, so a mistyped folder is not made.
  if (options.db.empty()) {
    if (Expected<void> place = makeDefaultPlace(*path); !place) return std::move(place).error();
  }
  // Loaded before the index starts, so a plug-in that cannot be loaded ends the run before
  // runIndex is called. The pointer is a local here and outlives the call that uses the plug-in by
  // reference; the two stars go through the Expected and then the unique_ptr.
  const Expected<std::unique_ptr<Plugin>> plugin = Plugin::load(pluginPlaces(options.plugin));
  if (!plugin) return plugin.error();
  return runIndex(*path, options.run, **plugin);
}

// Needs neither the plug-in nor a list of paths, since no photo is read, and does not make the
// default place: checkCatalogue reports a catalogue that is not there instead of creating one.
Expected<int> checkNamed(const IndexOptions& options) {
  const Expected<std::string> path = cataloguePath(options.db);
  if (!path) return path.error();
  // --check and --repair share this call, and `repair` alone tells them apart.
  return checkCatalogue(*path, options.repair, options.run.quiet);
}

}  // namespace

int indexMain(int argc, char** argv) {
  IndexOptions options;
  if (const std::optional<int> code = parse(argc, argv, options)) return *code;
  // The value is an exit code, which need not be 0: a run that ended with 1 comes back as a value
  // and passes through unchanged. Only an Error, from a step that could not go on, is printed here
  // and turned into the code of its kind.
  const Expected<int> code =
      options.check || options.repair ? checkNamed(options) : prepareAndIndex(options);
  return code ? *code : exitWith(code.error());
}

}  // namespace host
