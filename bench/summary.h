// Google Benchmark's console output, followed by a table of time per file for each contender,
// its ratio to the plug-in in the same mode and set, and the goals that those ratios answer.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace exifac::bench {

class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override;
  void printSummary() const;

 private:
  // Microseconds per file by benchmark name, in the order first met.
  std::vector<std::string> order_;
  std::map<std::string, double> perFile_;
};

}  // namespace exifac::bench
