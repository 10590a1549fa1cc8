// Times the plug-in against libexif, exiv2 and the floors over the real corpus, and the plug-in
// alone over the files it writes for itself; prints each contender's time per file and its ratio
// to the plug-in in the same mode. --instructions=NAME runs one benchmark's job once under
// callgrind's collection instead (see scripts/bench.sh). EXIFAC_CORPUS names the corpus.
#include <benchmark/benchmark.h>
#include <valgrind/callgrind.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "bench/contenders.h"
#include "bench/generated_files.h"
#include "bench/summary.h"
#include "record/request_limits.h"
#include "tests/support/corpus_folder.h"
#include "tests/support/files.h"
#include "tests/support/tags.h"

namespace exifac::bench {
namespace {

constexpr std::size_t kLargeLength = 50u << 20;
constexpr std::size_t kLongText = 1024;

// A set of files, written or loaded only when a benchmark first needs it.
struct LazySet {
  std::string name;
  std::function<std::vector<Sample>()> make;
  std::optional<SampleSet> set;
  const SampleSet& get() {
    if (!set) set = SampleSet{name, make()};
    return *set;
  }
};

struct Job {
  std::string name;
  LazySet* set;
  Contender contender;
};

std::size_t runOnce(const SampleSet& set, const Contender& contender) {
  std::size_t checksum = 0;
  for (const Sample& sample : set.samples) checksum += contender.run(sample);
  return checksum;
}

// The real corpus first; the others are written from its first file or from nothing.
std::vector<LazySet> sampleSets(const std::filesystem::path& corpus,
                                const test::TempFolder& scratch) {
  const auto small = [corpus, &scratch] {
    return writeSample(scratch.path() / "small.jpg", loadFolder(corpus / "real").front().bytes);
  };
  const auto one = [](Sample sample) { return std::vector<Sample>{std::move(sample)}; };
  std::vector<LazySet> sets;
  sets.push_back({"corpus", [corpus] { return loadFolder(corpus / "real"); }, {}});
  sets.push_back({"corpus-past-head",
                  [corpus] { return needingMoreThan(kHeadBytes, loadFolder(corpus / "real")); },
                  {}});
  sets.push_back({"head-small", [=] { return one(small()); }, {}});
  sets.push_back({"head-50MiB",
                  [=, &scratch] {
                    return one(lengthened(small(), kLargeLength, scratch.path() / "large.jpg"));
                  },
                  {}});
  const auto full = [&scratch, one](std::uint16_t tag, std::size_t length, const char* file) {
    return [=, &scratch] { return one(fullWalk(tag, length, scratch.path() / file)); };
  };
  sets.push_back({"worst-walk", full(test::kUnknownLast, 20, "walk.jpg"), {}});
  sets.push_back({"worst-attributes", full(test::kDateTimeOriginal, 20, "time.jpg"), {}});
  sets.push_back({"worst-text-1KiB", full(test::kModel, kLongText, "text.jpg"), {}});
  return sets;
}

// The real corpus meets every contender; the written files meet the plug-in alone.
std::vector<Job> jobs(std::vector<LazySet>& sets) {
  std::vector<Contender> all;
  addPluginContenders(all);
  const std::size_t pluginOnly = all.size();
  addLibexifContenders(all);
  addExiv2Contenders(all);
  addFloorContenders(all);
  std::vector<Job> out;
  for (LazySet& set : sets) {
    const bool corpus = &set == &sets.front();
    for (std::size_t i = 0; i < (corpus ? all.size() : pluginOnly); ++i) {
      const Contender& c = all[i];
      out.push_back(
          {set.name + "/" + c.name + (c.mode == Mode::Memory ? "/memory" : "/path"), &set, c});
    }
  }
  return out;
}

void timeJob(benchmark::State& state, const Job& job) {
  const SampleSet& set = job.set->get();
  for (auto _ : state) benchmark::DoNotOptimize(runOnce(set, job.contender));
  state.counters["files"] = static_cast<double>(set.samples.size());
}

// One warm-up pass, then one pass with callgrind's collection switched on.
int countInstructions(const std::vector<Job>& all, const std::string& name) {
  for (const Job& job : all) {
    if (job.name != name) continue;
    const SampleSet& set = job.set->get();
    benchmark::DoNotOptimize(runOnce(set, job.contender));
    CALLGRIND_TOGGLE_COLLECT;
    benchmark::DoNotOptimize(runOnce(set, job.contender));
    CALLGRIND_TOGGLE_COLLECT;
    std::printf("files %zu\n", set.samples.size());
    return 0;
  }
  std::fprintf(stderr, "no benchmark named %s\n", name.c_str());
  return 2;
}

// Takes the first argument that starts with `prefix` out of the command line and gives what
// follows the prefix; std::nullopt when there is none.
std::optional<std::string> takeOption(int& argc, char** argv, const std::string& prefix) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind(prefix, 0) != 0) continue;
    for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
    --argc;
    return arg.substr(prefix.size());
  }
  return std::nullopt;
}

}  // namespace
}  // namespace exifac::bench

int main(int argc, char** argv) {
  using namespace exifac::bench;
  const std::string corpus = exifac::test::corpusFolder().string();
  const std::string instructions = takeOption(argc, argv, "--instructions=").value_or("");
  const bool list = takeOption(argc, argv, "--list").has_value();
  const exifac::test::TempFolder scratch;
  std::vector<LazySet> sets = sampleSets(corpus, scratch);
  if (sets.front().get().samples.empty()) {
    std::fprintf(stderr, "no files in %s/real\n", corpus.c_str());
    return 2;
  }
  const std::vector<Job> all = jobs(sets);
  if (list) {
    for (const Job& job : all) std::printf("%s\n", job.name.c_str());
    return 0;
  }
  if (!instructions.empty()) return countInstructions(all, instructions);

  for (const Job& job : all) {
    benchmark::RegisterBenchmark(job.name.c_str(), timeJob, job)
        ->Unit(benchmark::kMicrosecond)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
  }
  benchmark::Initialize(&argc, argv);
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printSummary();
  benchmark::Shutdown();
  return 0;
}
