#include "ordered_runner.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <new>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace host {

namespace {

using Clock = std::chrono::steady_clock;

// A thread costs about what some dozens of quick files do: the calling thread works alone until
// the files done so far tell, at their pace, that those left will take long enough to pay.
constexpr Clock::duration kAloneAtLeast = std::chrono::milliseconds(1);
constexpr Clock::duration kWorthThreads = std::chrono::milliseconds(3);

// Enough indices a thread that one slow file holds none of the others up, and few enough that
// the results waiting are a small part of the run's memory.
constexpr std::size_t kWindowPerThread = 256;

bool threadsPay(Clock::duration elapsed, std::size_t done, std::size_t left) {
  return elapsed >= kAloneAtLeast &&
         (left == kManyLeft ||
          elapsed * static_cast<Clock::rep>(left) >= kWorthThreads * static_cast<Clock::rep>(done));
}

// The indices, taken one at a time from the source by the workers and by the calling thread,
// which also hands them on in order. A worker sleeps only when the window is full, the calling
// thread only when every index it may take is taken, and each is woken only then.
class Workers {
 public:
  Workers(const IndexSource& source, std::size_t window,
          const std::function<void(std::size_t)>& work)
      : source_(source), work_(work), slots_(window) {}

  // Stops and joins the workers, so that an early end leaves none behind.
  ~Workers() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stopped_ = true;
    }
    windowMoved_.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  // Starts the workers that, with the calling thread, make up `threads`.
  void start(unsigned threads) {
    for (unsigned t = 1; t < threads; ++t) {
      threads_.emplace_back([this] {
        while (runNext(nullptr, true)) {
        }
      });
    }
  }

  // Returns once work(i) is done, true, or false when there is no index i, working on the
  // indices no one has taken meanwhile; calls tick with the number finished. Memory that ran out
  // in work(i) or in taking i runs out here.
  bool await(std::size_t i, const std::function<void(std::size_t)>& tick) {
    tick(finished_);
    Slot& slot = slots_[i % slots_.size()];
    while (slot.ready != i + 1) {
      if (runNext(&tick, false)) continue;
      std::unique_lock<std::mutex> lock(mutex_);
      if (ended_ && taken_ <= i) {
        if (takeFailure_) std::rethrow_exception(takeFailure_);
        return false;
      }
      // Every index it may take is taken: the one awaited is in a worker's hands.
      waiting_ = true;
      readyOne_.wait_for(lock, std::chrono::milliseconds(100), [&] { return slot.ready == i + 1; });
      waiting_ = false;
      lock.unlock();
      tick(finished_);
    }
    if (slot.outOfMemory) std::rethrow_exception(std::exchange(slot.outOfMemory, nullptr));
    return true;
  }

  // Index i is delivered: its slot is free for the window's next index. The workers that wait
  // for the window are woken once a quarter of it is free, not at each index, so that they take
  // turns at the lock less often than the files come.
  void delivered(std::size_t i) {
    delivered_ = i + 1;
    if (delivered_ % (slots_.size() / 4) != 0) return;
    const std::lock_guard<std::mutex> lock(mutex_);
    if (windowWaiters_ > 0) windowMoved_.notify_all();
  }

  // How many indices are sure to come still, or kManyLeft.
  std::size_t left() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return ended_ ? 0 : source_.left();
  }

 private:
  // Takes the next index and does it, calling `tick`, if given, after it; false when none is
  // left or, unless `wait`, when the window is full.
  bool runNext(const std::function<void(std::size_t)>* tick, bool wait) {
    const std::optional<std::size_t> i = takeNext(wait);
    if (!i) return false;
    Slot& slot = slots_[*i % slots_.size()];
    try {
      work_(*i);
    } catch (const std::bad_alloc&) {  // the thread's end: what no thread may let pass
      slot.outOfMemory = std::current_exception();
    }
    slot.ready = *i + 1;
    const std::size_t finished = ++finished_;
    if (tick) (*tick)(finished);
    if (waiting_) {
      const std::lock_guard<std::mutex> lock(mutex_);
      readyOne_.notify_one();
    }
    return true;
  }

  std::optional<std::size_t> takeNext(bool wait) {
    std::unique_lock<std::mutex> lock(mutex_);
    const auto full = [&] { return taken_ >= delivered_ + slots_.size(); };
    if (wait) {
      ++windowWaiters_;
      windowMoved_.wait(lock, [&] { return stopped_ || ended_ || !full(); });
      --windowWaiters_;
    }
    if (stopped_ || ended_ || full()) return std::nullopt;
    bool more = false;
    try {
      more = source_.take(taken_);
    } catch (const std::bad_alloc&) {
      takeFailure_ = std::current_exception();
    }
    if (!more) {
      ended_ = true;
      lock.unlock();
      windowMoved_.notify_all();
      return std::nullopt;
    }
    return taken_++;
  }

  // Whether work(i) is done: i + 1 in the slot of i once it is. Written once an index, a flag
  // shares its cache line with others at little cost; the results have lines of their own.
  struct Slot {
    std::atomic<std::size_t> ready{0};
    std::exception_ptr outOfMemory;
  };

  const IndexSource& source_;
  const std::function<void(std::size_t)>& work_;
  std::vector<Slot> slots_;
  std::atomic<std::size_t> finished_{0};
  // Under `mutex_`: the indices taken, whether the source has ended and the run has stopped,
  // the workers that wait for the window to move. The indices delivered are counted outside
  // it, and the window's waiters woken under it.
  std::mutex mutex_;
  std::size_t taken_ = 0;
  std::atomic<std::size_t> delivered_{0};
  bool ended_ = false;
  bool stopped_ = false;
  std::exception_ptr takeFailure_;
  std::size_t windowWaiters_ = 0;
  std::condition_variable windowMoved_;
  // The calling thread sleeps only with `waiting_` set, and every index made ready after it was
  // set is announced: of the two stores, each thread sees at least the other's.
  std::atomic<bool> waiting_{false};
  std::condition_variable readyOne_;
  std::vector<std::thread> threads_;
};

}  // namespace

std::size_t runWindow(unsigned threads) {
  return kWindowPerThread * std::max(threads, 1u);
}

void runIndicesInOrder(const IndexSource& source, unsigned threads,
                       const std::function<void(std::size_t)>& work,
                       const std::function<bool(std::size_t)>& deliver,
                       const std::function<void(std::size_t)>& tick) {
  Workers workers(source, runWindow(threads), work);
  const Clock::time_point begun = Clock::now();
  bool started = threads <= 1;
  for (std::size_t i = 0;; ++i) {
    if (!started && threadsPay(Clock::now() - begun, i, workers.left())) {
      workers.start(threads);
      started = true;
    }
    if (!workers.await(i, tick)) return;
    const bool more = deliver(i);
    workers.delivered(i);
    if (!more) return;
  }
}

}  // namespace host
