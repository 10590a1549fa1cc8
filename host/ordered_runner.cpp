#include "ordered_runner.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace host {

namespace {

// Enough batches for every thread to get several, so that a slow file late in the run holds up
// no more than its own batch; no more files in one than keeps the output flowing.
std::size_t batchSizeFor(std::size_t count, unsigned threads) {
  constexpr std::size_t kLargestBatch = 64;
  constexpr std::size_t kBatchesPerWorker = 8;
  return std::clamp<std::size_t>(count / (std::size_t{threads} * kBatchesPerWorker), 1,
                                 kLargestBatch);
}

class Workers {
 public:
  Workers(std::size_t count, std::size_t batchSize,
          const std::function<FileResult(std::size_t)>& work)
      : work_(work),
        results_(count),
        batchSize_(batchSize),
        done_((count + batchSize - 1) / batchSize, false) {}

  // Stops and joins the workers, so that an early end leaves none behind.
  ~Workers() {
    nextBatch_ = done_.size();
    for (std::thread& thread : threads_) thread.join();
  }
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  // Starts the workers that, with the calling thread, make up `threads`.
  void start(unsigned threads) {
    const std::size_t wanted = std::min<std::size_t>(threads - 1, done_.size());
    for (std::size_t t = 0; t < wanted; ++t) {
      threads_.emplace_back([this] {
        while (runNextBatch()) {
        }
      });
    }
  }

  std::size_t batchSize() const { return batchSize_; }

  // Returns once the batch that holds file i is done, working on the batches no one has taken
  // meanwhile; calls tick with the number finished.
  void waitFor(std::size_t i, const std::function<void(std::size_t)>& tick) {
    const std::size_t batch = i / batchSize_;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      const bool ready = done_[batch];
      lock.unlock();
      tick(finished_);
      if (ready) return;
      const bool helped = runNextBatch(&tick);
      lock.lock();
      if (!helped && !done_[batch]) batchDone_.wait_for(lock, std::chrono::milliseconds(100));
    }
  }

  // Result i, once its batch is done.
  FileResult& result(std::size_t i) { return results_[i]; }

 private:
  // Takes the next batch and does it, calling `tick`, if given, after each file; false when no
  // batch is left.
  bool runNextBatch(const std::function<void(std::size_t)>* tick = nullptr) {
    const std::size_t batch = nextBatch_++;
    if (batch >= done_.size()) return false;
    const std::size_t first = batch * batchSize_;
    const std::size_t end = std::min(first + batchSize_, results_.size());
    for (std::size_t i = first; i < end; ++i) {
      results_[i] = work_(i);
      const std::size_t finished = ++finished_;
      if (tick) (*tick)(finished);
    }
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      done_[batch] = true;
    }
    batchDone_.notify_one();
    return true;
  }

  const std::function<FileResult(std::size_t)>& work_;
  std::vector<FileResult> results_;  // each written by one worker, read once its batch is done
  const std::size_t batchSize_;
  std::vector<bool> done_;
  std::atomic<std::size_t> nextBatch_{0};
  std::mutex mutex_;
  std::condition_variable batchDone_;
  std::atomic<std::size_t> finished_{0};
  std::vector<std::thread> threads_;
};

void runHere(std::size_t count, const std::function<FileResult(std::size_t)>& work,
             const std::function<bool(FileResult&)>& deliver,
             const std::function<void(std::size_t)>& tick) {
  for (std::size_t i = 0; i < count; ++i) {
    FileResult result = work(i);
    tick(i + 1);
    if (!deliver(result)) return;
  }
}

}  // namespace

void runInOrder(std::size_t count, unsigned threads,
                const std::function<FileResult(std::size_t)>& work,
                const std::function<bool(FileResult&)>& deliver,
                const std::function<void(std::size_t)>& tick) {
  if (threads <= 1 || count <= 1) {
    runHere(count, work, deliver, tick);
    return;
  }
  Workers workers(count, batchSizeFor(count, threads), work);
  workers.start(threads);
  for (std::size_t i = 0; i < count; ++i) {
    if (i % workers.batchSize() == 0) workers.waitFor(i, tick);
    FileResult& result = workers.result(i);
    const bool more = deliver(result);
    result = FileResult{};  // delivered: its memory can go
    if (!more) return;
  }
}

}  // namespace host
