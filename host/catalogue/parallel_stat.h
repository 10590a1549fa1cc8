// The `stat` of many files of one folder at once, on helper threads that live as long as it: on
// a cold disk or a network mount the calls wait for the device together, and on a warm cache
// the kernel's look-ups of their names run side by side.
#pragma once

#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace host::catalogue {

struct StatResult {
  struct stat status {};
  bool found = false;  // false: the call failed
};

class ParallelStat {
 public:
  // With up to `helpers` threads beside the caller's; fewer when the system gives fewer.
  explicit ParallelStat(unsigned helpers);
  ~ParallelStat();
  ParallelStat(const ParallelStat&) = delete;
  ParallelStat& operator=(const ParallelStat&) = delete;

  // What `stat` tells of each of `names` in the folder open as `folder`, links followed, in the
  // order of `names`.
  std::vector<StatResult> statAll(int folder, const std::vector<const std::string*>& names);

 private:
  void help();
  void work();

  std::vector<std::thread> helpers_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t round_ = 0;  // counts the calls that the helpers take part in
  std::size_t helping_ = 0;
  bool ending_ = false;
  // The call in progress.
  int folder_ = -1;
  const std::vector<const std::string*>* names_ = nullptr;
  std::vector<StatResult>* results_ = nullptr;
  std::atomic<std::size_t> next_{0};
};

}  // namespace host::catalogue
