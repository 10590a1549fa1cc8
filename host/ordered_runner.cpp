#include "ordered_runner.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace host {

namespace {

class Workers {
 public:
  Workers(std::size_t count, const std::function<FileResult(std::size_t)>& work)
      : work_(work), slots_(count) {}

  // Joins the workers, so that an exception on the calling thread leaves none behind.
  ~Workers() {
    next_ = slots_.size();
    for (std::thread& thread : threads_) thread.join();
  }
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  void start(unsigned threads) {
    const std::size_t wanted = std::min<std::size_t>(std::max(threads, 1u), slots_.size());
    for (std::size_t t = 0; t < wanted; ++t) threads_.emplace_back([this] { serve(); });
  }

  // Waits for result i and takes it; calls tick with the number finished at least once.
  FileResult take(std::size_t i, const std::function<void(std::size_t)>& tick) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      const bool ready = slots_[i].has_value();
      const std::size_t finished = finished_;
      lock.unlock();
      tick(finished);
      lock.lock();
      if (ready) break;
      finishedOne_.wait_for(lock, std::chrono::milliseconds(100));
    }
    FileResult result = std::move(*slots_[i]);
    slots_[i].reset();
    return result;
  }

 private:
  void serve() {
    for (std::size_t i = next_++; i < slots_.size(); i = next_++) {
      FileResult result = work_(i);
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        slots_[i] = std::move(result);
        ++finished_;
      }
      finishedOne_.notify_one();
    }
  }

  const std::function<FileResult(std::size_t)>& work_;
  std::vector<std::optional<FileResult>> slots_;
  std::atomic<std::size_t> next_{0};
  std::mutex mutex_;
  std::condition_variable finishedOne_;
  std::size_t finished_ = 0;
  std::vector<std::thread> threads_;
};

}  // namespace

void runInOrder(std::size_t count, unsigned threads,
                const std::function<FileResult(std::size_t)>& work,
                const std::function<void(FileResult&)>& deliver,
                const std::function<void(std::size_t)>& tick) {
  Workers workers(count, work);
  workers.start(threads);
  for (std::size_t i = 0; i < count; ++i) {
    FileResult result = workers.take(i, tick);
    deliver(result);
  }
}

}  // namespace host
