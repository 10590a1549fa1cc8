#include "parallel_stat.h"

#include <system_error>

namespace host::catalogue {

namespace {

// Below this many files a folder's calls are made on the caller's thread: waking the helpers
// would cost more than they save.
constexpr std::size_t kAtOnce = 16;

}  // namespace

ParallelStat::ParallelStat(unsigned helpers) {
  try {
    for (unsigned i = 0; i < helpers; ++i) helpers_.emplace_back([this] { help(); });
  } catch (const std::system_error&) {
    // The threads made so far help; with none, every call is the caller's.
  }
}

ParallelStat::~ParallelStat() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
  }
  changed_.notify_all();
  for (std::thread& helper : helpers_) helper.join();
}

std::vector<StatResult> ParallelStat::statAll(int folder,
                                              const std::vector<const std::string*>& names) {
  std::vector<StatResult> results(names.size());
  folder_ = folder;
  names_ = &names;
  results_ = &results;
  next_ = 0;
  const bool shared = !helpers_.empty() && names.size() >= kAtOnce;
  if (shared) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      ++round_;
      helping_ = helpers_.size();
    }
    changed_.notify_all();
  }
  work();
  if (shared) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return helping_ == 0; });
  }
  return results;
}

void ParallelStat::help() {
  std::size_t seen = 0;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return ending_ || round_ != seen; });
    if (ending_) return;
    seen = round_;
    lock.unlock();
    work();
    lock.lock();
    if (--helping_ == 0) changed_.notify_all();
  }
}

void ParallelStat::work() {
  const std::vector<const std::string*>& names = *names_;
  for (std::size_t i = next_++; i < names.size(); i = next_++) {
    StatResult& result = (*results_)[i];
    result.found = fstatat(folder_, names[i]->c_str(), &result.status, 0) == 0;
  }
}

}  // namespace host::catalogue
