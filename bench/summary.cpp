/*
 * Collects one CPU time per file for each benchmark as the runs are reported, then prints a table
 * with ratios to the plug-in and a fixed list of goals. ReportRuns fills perFile_ and order_,
 * which printSummary only reads, so the summary has to come after the runs.
 */
#include "bench/summary.h"

#include <cstdio>

namespace exifac::bench {
namespace {

// Benchmark names are "set/contender/mode"; the plug-in's have the contender "plugin".
std::string pluginOf(const std::string& name) {
  // "corpus/exiv2/path" gives "corpus/plugin/path": the set up to the first slash, the mode from
  // the last one.
  return name.substr(0, name.find('/')) + "/plugin" + name.substr(name.rfind('/'));
}

}  // namespace

void SummaryReporter::ReportRuns(const std::vector<Run>& runs) {
  ConsoleReporter::ReportRuns(runs);
  for (const Run& run : runs) {
    // The median of the repetitions (or the single run when there is none), in CPU time: on a
    // shared machine it is steadier than the wall clock.
    if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
    // The name without the suffixes for repetitions and aggregates, so that it matches the names
    // the goals look up.
    const std::string& name = run.run_name.function_name;
    const auto files = run.counters.find("files");
    if (files == run.counters.end() || run.iterations == 0) continue;
    if (perFile_.count(name) == 0) order_.push_back(name);
    // The accumulated time covers all iterations: 0.002 s in 4 iterations over 10 files is 0.0005
    // s a pass, so 50 us per file.
    const double seconds = run.cpu_accumulated_time / static_cast<double>(run.iterations);
    perFile_[name] = seconds * 1e6 / files->second.value;
  }
}

void SummaryReporter::printSummary() const {
  std::printf("\n%-58s %12s %10s\n", "benchmark", "CPU us per file", "x plugin");
  for (const std::string& name : order_) {
    const auto plugin = perFile_.find(pluginOf(name));
    // A ratio of 0.00 means that this run has no plug-in time for the set and mode, as when a
    // filter left it out.
    const double ratio = plugin != perFile_.end() ? perFile_.at(name) / plugin->second : 0.0;
    std::printf("%-58s %12.3f %10.2f\n", name.c_str(), perFile_.at(name), ratio);
  }
  const auto ratio = [this](const char* a, const char* b) {
    const auto x = perFile_.find(a), y = perFile_.find(b);
    return x != perFile_.end() && y != perFile_.end() ? x->second / y->second : 0.0;
  };
  struct Goal {
    const char* what;
    const char* numerator;
    const char* denominator;
    const char* target;
  };
  static const Goal kGoals[] = {
      {"memory: libexif / plugin", "corpus/libexif/memory", "corpus/plugin/memory", "at least 25"},
      {"path:   libexif / plugin", "corpus/libexif/path", "corpus/plugin/path", "at least 4"},
      {"path:   plugin / open+pread+close", "corpus/plugin/path", "corpus/floor-read/path",
       "at most 1.25"},
      {"past the head: path / memory", "corpus-past-head/plugin/path",
       "corpus-past-head/plugin/memory", "one walk, no second pass"},
      {"memory: 50 MiB file / small file", "head-50MiB/plugin/memory", "head-small/plugin/memory",
       "at most 1.10"},
      {"path:   50 MiB file / small file", "head-50MiB/plugin/path", "head-small/plugin/path",
       "at most 1.10"},
  };
  std::printf("\ngoals (ratios of this run)\n");
  // The targets are only printed beside the ratios; nothing compares the two.
  for (const Goal& goal : kGoals) {
    std::printf("  %-35s %8.2f  (%s)\n", goal.what, ratio(goal.numerator, goal.denominator),
                goal.target);
  }
}

}  // namespace exifac::bench
