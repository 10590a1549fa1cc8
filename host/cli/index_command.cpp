// exifac index: reads the JPEGs under the roots through the plug-in into the catalogue, only
// those that are new or changed since the last index, and removes those that are gone.
#include <filesystem>
#include <iostream>
#include <memory>

#include "catalogue/catalogue_file.h"
#include "catalogue/catalogue_upgrade.h"
#include "catalogue/catalogue_writer.h"
#include "catalogue/index_scan.h"
#include "catalogue/plugin_identity.h"
#include "command_line.h"
#include "commands.h"
#include "core/file_list.h"
#include "core/file_request.h"
#include "core/text_encoding.h"
#include "error_exit.h"
#include "index_check.h"
#include "options.h"
#include "report/file_reading.h"
#include "report/output.h"

namespace host {

namespace {

using namespace catalogue;

// Reads in flight beyond the cores pay on a cold disk, where each waits for the device
// (docs/performance.md); on warm files the extra threads cost little.
constexpr unsigned kDefaultJobs = 8;

const char* const kFooter =
    R"(Reads the JPEGs (.jpg, .jpeg, .jpe, .jfif in any case) in each folder PATH, and any
file PATH named, through the plug-in as exifac does, and keeps each file's record in
the catalogue. A second index reads only the files that are new, whose size,
modification time, change time or inode changed, that another plug-in read, or that
could not be read; it removes a file only when the folder that held it was listed
whole without it. With no PATH it looks again at every root it holds; a root inside
a PATH named is looked at with it.

A root that is missing, cannot be listed, is on another device than it was (a disk
not mounted), or none of whose files is at its place any more, is held back: all
that belongs to it stays as it was and nothing under it is read, one line names it
with its files and why, and its row in the catalogue says since when. It is held,
index after index, until one of its files is back; --prune holds no root. A file
belongs to the innermost root that takes it in. Folders holding a gallery (the file
.exifac-gallery) are passed over, and a link put in place of a folder is never
followed.

--check and --repair read no photo: they recount from the rows what the catalogue
keeps beside them (the counts of each pair and its first file, the pairs of each
file, the totals, the folders), print each difference one a line, and --repair
rewrites them in one transaction.

Each batch of files is one transaction: an index stopped at any moment keeps every
batch it committed, and the next one reads the rest. Readers (exifac find, tree, the
sqlite3 shell) may query the catalogue meanwhile; a second index waits for the first,
naming it. A catalogue an earlier exifac made is brought up to date first.

Exit codes:
  0  every file was read and written; --check, --repair: the catalogue is sound
  1  some file or folder could not be read, a root was held back, or the catalogue
     could not be written (it is as it was at its last commit); --check: a
     difference; --repair: one the rows cannot mend
  2  usage error, a file that is no catalogue of ours, or a plug-in that cannot be
     loaded

Example:
  exifac index -r ~/Pictures   then: exifac index   (looks again, reads what changed))";

struct IndexOptions {
  std::string db;
  std::vector<std::string> paths;
  std::string pathList;
  bool nulSeparated = false;
  bool recursive = false;
  unsigned threads = kDefaultJobs;
  std::string plugin;
  bool prune = false;
  bool check = false;
  bool repair = false;
  bool quiet = false;
  bool verbose = false;
  std::size_t batch = 1000;
};

std::optional<int> parse(int argc, char** argv, IndexOptions& options) {
  CLI::App app("Reads JPEG files through the plug-in into the catalogue, or brings it up to date.",
               "exifac index");
  app.footer(kFooter);
  addCatalogueOption(app, options.db);
  app.add_option("PATH", options.paths, "folders whose JPEGs are read, or files")->type_name("");
  app.add_flag("-r,--recursive", options.recursive,
               "read the sub-folders too, hidden ones left out (kept for the next index)");
  addPathListOptions(app, options.pathList, options.nulSeparated);
  addJobsOption(app, options.threads,
                "files read at the same time (default: " + std::to_string(kDefaultJobs) + ")");
  addPluginOption(app, options.plugin);
  app.add_flag("--prune", options.prune,
               "hold no root back: remove the files of missing roots, take roots on another "
               "device as they are now, and let a root's every file go");
  app.add_flag("--check", options.check,
               "read no photo: recount what the catalogue keeps beside its rows and print each "
               "difference");
  app.add_flag("--repair", options.repair,
               "read no photo: rewrite what the catalogue keeps beside its rows from the rows, "
               "in one transaction");
  app.add_flag("--quiet", options.quiet, "no summary line at the end");
  app.add_flag("-v,--verbose", options.verbose,
               "a line on standard error for every batch committed");
  app.add_option("--batch", options.batch,
                 "files in one transaction at most (default: 1000; a batch also ends after a "
                 "second)")
      ->check(CLI::Range(std::size_t{1}, std::size_t{1'000'000}))
      ->type_name("N");
  if (const std::optional<int> code = parseCommand(app, argc, argv)) return code;
  const bool counts = options.check || options.repair;
  const bool roots =
      !options.paths.empty() || !options.pathList.empty() || options.recursive || options.prune;
  const char* const mistake =
      options.check && options.repair ? "--check excludes --repair"
      : counts && roots ? "--check and --repair exclude PATH, --files-from, -r and --prune"
                        : nullptr;
  if (mistake) {
    std::cerr << "exifac index: " << mistake << "\nRun with --help for more information.\n";
    return kUsageError;
  }
  return std::nullopt;
}

std::vector<RootRequest> rootsNamed(const IndexOptions& options, Database& db) {
  if (options.paths.empty()) return storedRoots(db);
  std::vector<RootRequest> roots;
  for (const std::string& path : options.paths) roots.push_back({path, options.recursive});
  return roots;
}

std::string progressNote(const IndexPlan& plan) {
  return std::to_string(plan.unchanged) + " unchanged, " + std::to_string(plan.removals.size()) +
         " removed";
}

// Reads the plan's files on the runner's threads and hands each to the writer in order.
FileCounts readInto(CatalogueWriter& writer, const Plugin& plugin, const IndexPlan& plan,
                    unsigned threads) {
  FileReading reading;
  reading.threads = threads;
  reading.note = progressNote(plan);
  ProgressBar bar(plan.reads.size(), isTerminal(stderr));
  std::size_t next = 0;
  return readFiles(
      plugin, reading, bar, plan.reads.size(),
      [&](std::size_t i) {
        return Input{plan.reads[i].path, {}};
      },
      [&](FileResult& file) { return writer.store(plan.reads[next++], std::move(file)); });
}

IndexPlan scan(Database& db, const std::vector<RootRequest>& roots, const IndexOptions& options,
               std::int64_t plugin) {
  ProgressBar bar(0, isTerminal(stderr));
  ScanSettings settings;
  settings.plugin = plugin;
  settings.prune = options.prune;
  if (isTerminal(stderr)) {
    settings.progress = [&](std::size_t seen) {
      bar.update(seen, std::to_string(seen) + " files seen");
    };
  }
  IndexPlan plan = scanRoots(db, roots, settings);
  bar.hide();
  for (const std::string& problem : plan.problems) report(problem);
  return plan;
}

int index(const IndexOptions& options, const std::string& path, const Plugin& plugin) {
  const LockFile lock = indexLock(path);
  const std::unique_ptr<Database> db = openForWriting(path);
  upgradeSchema(*db);
  const std::vector<RootRequest> roots = rootsNamed(options, *db);
  if (roots.empty()) {
    report("index: no PATH given, and the catalogue " + path + " holds no root yet");
    return kUsageError;
  }
  const std::int64_t id = pluginId(*db, plugin);
  const IndexPlan plan = scan(*db, roots, options, id);
  BatchSettings batches;
  batches.files = options.batch;
  if (options.verbose) {
    batches.committed = [](std::size_t batch, std::size_t stored) {
      report("committed " + std::to_string(batch) + " files (" + std::to_string(stored) +
             " so far)");
    };
  }
  CatalogueWriter writer(*db, id, plan, std::move(batches));
  const FileCounts counts = readInto(writer, plugin, plan, options.threads);
  writer.finish();
  if (!options.quiet) {
    report(std::to_string(counts.read) + " read, " + std::to_string(plan.unchanged) +
           " unchanged, " + std::to_string(plan.removals.size()) + " removed, " +
           std::to_string(counts.failed) + " failed");
  }
  return counts.failed == 0 && plan.problems.empty() ? kAllRead : kSomeNotRead;
}

// Runs `command`; what it throws is reported, a file that is no catalogue of ours as a usage
// error.
template <typename Command>
int reportingFailures(Command command) {
  try {
    return command();
  } catch (const NotACatalogue& e) {
    report(e.what());
    return kUsageError;
  } catch (const std::exception& e) {
    report(e.what());
    return kSomeNotRead;
  }
}

}  // namespace

int indexMain(int argc, char** argv) {
  IndexOptions options;
  if (const std::optional<int> code = parse(argc, argv, options)) return *code;
  std::string path;
  std::unique_ptr<Plugin> plugin;
  if (options.check || options.repair) {
    return reportingFailures(
        [&] { return checkCatalogue(cataloguePath(options.db), options.repair, options.quiet); });
  }
  try {
    if (!options.pathList.empty()) {
      Expected<std::vector<std::string>> listed =
          readPathList(options.pathList, options.nulSeparated);
      if (!listed) return exitWith(listed.error());
      for (std::string& named : *listed) options.paths.push_back(std::move(named));
    }
    path = cataloguePath(options.db);
    if (!holdsCatalogue(path) && options.db.empty()) {
      std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    }
    Expected<std::unique_ptr<Plugin>> loaded = Plugin::load(pluginPlaces(options.plugin));
    if (!loaded) return exitWith(loaded.error());
    plugin = std::move(*loaded);
  } catch (const std::exception& e) {
    report(e.what());
    return kUsageError;
  }
  return reportingFailures([&] { return index(options, path, *plugin); });
}

}  // namespace host
