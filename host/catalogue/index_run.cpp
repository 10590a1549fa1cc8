#include "index_run.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "catalogue_file.h"
#include "catalogue_upgrade.h"
#include "catalogue_writer.h"
#include "core/exit_codes.h"
#include "core/file_list.h"
#include "core/ordered_runner.h"
#include "derived_columns.h"
#include "index_check.h"
#include "index_scan.h"
#include "notice.h"
#include "plugin_identity.h"
#include "report/file_reading.h"
#include "report/output.h"

namespace host::catalogue {

namespace {

Expected<std::vector<RootRequest>> rootsNamed(const IndexSettings& settings, Database& db) {
  if (settings.paths.empty()) return storedRoots(db);
  std::vector<RootRequest> roots;
  for (const std::string& path : settings.paths) roots.push_back({path, settings.recursive});
  return roots;
}

std::string progressNote(const IndexPlan& plan) {
  return std::to_string(plan.unchanged) + " unchanged, " + std::to_string(plan.removals.size()) +
         " removed";
}

constexpr const char* kNotReadBack = "cannot read back the files to index from a temporary file";

// A file of the plan from its turn to be read until the writer has it, with what its rows derive
// from its record.
struct InFlight {
  Reading reading;
  DerivedColumns derived;
  bool missing = false;  // the plan could not be read back here: the run stops
};

// Reads the plan's files on the runner's threads and hands each to the writer in order. The
// files read back from the plan wait in a ring as large as the runner's window, the most it
// holds between taking a file and handing it on.
FileCounts readInto(CatalogueWriter& writer, const Plugin& plugin, IndexPlan& plan,
                    unsigned threads) {
  FileReading reading;
  reading.threads = threads;
  reading.note = progressNote(plan);
  std::vector<InFlight> ring(runWindow(threads));
  const auto slot = [&](std::size_t i) -> InFlight& { return ring[i % ring.size()]; };
  // What the rows derive from a record is found on its reading thread, not by the writer.
  reading.prepare = [&](std::size_t i, FileResult& file) {
    slot(i).derived = derivedColumns(file);
  };
  ProgressBar bar(plan.reads.size(), isTerminal(stderr));
  std::size_t next = 0;
  return readFiles(
      plugin, reading, bar, plan.reads.size(),
      [&](std::size_t i) {
        std::optional<Reading> file = plan.reads.next();
        slot(i) = {file ? std::move(*file) : Reading{}, {}, !file};
        if (!file) return Input{{}, Error{ErrorKind::NotRead, kNotReadBack}, {}};
        const Reading& planned = slot(i).reading;
        std::optional<std::uint64_t> size;
        if (planned.stat.regular) size = static_cast<std::uint64_t>(planned.stat.size);
        return Input{planned.path, {}, size};
      },
      [&](FileResult& file) {
        InFlight& done = slot(next++);
        if (done.missing) return false;
        return writer.store(std::move(done.reading), std::move(file), std::move(done.derived));
      });
}

Expected<IndexPlan> scan(Database& db, const std::vector<RootRequest>& roots,
                         const IndexSettings& options, std::int64_t plugin) {
  ProgressBar bar(0, isTerminal(stderr));
  ScanSettings settings;
  settings.plugin = plugin;
  settings.prune = options.prune;
  if (isTerminal(stderr)) {
    settings.progress = [&](std::size_t seen) {
      bar.update(seen, std::to_string(seen) + " files seen");
    };
  }
  Expected<IndexPlan> plan = scanRoots(db, roots, settings);
  bar.hide();
  if (plan) {
    for (const std::string& problem : plan->problems) notice(problem);
  }
  return plan;
}

BatchSettings batchesOf(const IndexSettings& settings) {
  BatchSettings batches;
  batches.files = settings.batch;
  if (settings.verbose) {
    batches.committed = [](std::size_t batch, std::size_t stored) {
      notice("committed " + std::to_string(batch) + " files (" + std::to_string(stored) +
             " so far)");
    };
  }
  return batches;
}

// Reads the plan into the catalogue `db` and tells how it went.
Expected<int> write(Database& db, IndexPlan& plan, const IndexSettings& settings,
                    const Plugin& plugin, std::int64_t id) {
  Expected<std::unique_ptr<CatalogueWriter>> writer =
      CatalogueWriter::start(db, id, plan, batchesOf(settings));
  if (!writer) return std::move(writer).error();
  const FileCounts counts = readInto(**writer, plugin, plan, settings.threads);
  if (plan.reads.failed()) {
    return Error{ErrorKind::NotWritten, kNotReadBack};
  }
  if (Expected<void> finished = (*writer)->finish(); !finished) {
    return std::move(finished).error();
  }
  if (!settings.quiet) {
    notice(std::to_string(counts.read) + " read, " + std::to_string(plan.unchanged) +
           " unchanged, " + std::to_string(plan.removals.size()) + " removed, " +
           std::to_string(counts.failed) + " failed");
  }
  return counts.failed == 0 && plan.problems.empty() ? kAllRead : kSomeNotRead;
}

}  // namespace

Expected<void> makeDefaultPlace(const std::string& path) {
  const Expected<bool> holds = holdsCatalogue(path);
  if (!holds) return holds.error();
  if (*holds) return {};
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (!error) return {};
  return Error{ErrorKind::NotWritten,
               "cannot make the folder " + folder.string() + ": " + error.message()};
}

Expected<int> runIndex(const std::string& path, const IndexSettings& settings,
                       const Plugin& plugin) {
  // What is no catalogue of ours is refused before a lock file is made beside it.
  if (const Expected<bool> holds = holdsCatalogue(path); !holds) return holds.error();
  const Expected<LockFile> lock = indexLock(path);
  if (!lock) return lock.error();
  Expected<std::unique_ptr<Database>> opened = openForWriting(path);
  if (!opened) return std::move(opened).error();
  Database& db = **opened;
  if (Expected<void> upgraded = upgradeSchema(db); !upgraded) return std::move(upgraded).error();
  const Expected<std::vector<RootRequest>> roots = rootsNamed(settings, db);
  if (!roots) return roots.error();
  if (roots->empty()) {
    return Error{ErrorKind::Usage,
                 "index: no PATH given, and the catalogue " + path + " holds no root yet"};
  }
  const Expected<std::int64_t> id = pluginId(db, plugin);
  if (!id) return id.error();
  Expected<IndexPlan> plan = scan(db, *roots, settings, *id);
  if (!plan) return plan.error();
  return write(db, *plan, settings, plugin, *id);
}

}  // namespace host::catalogue
