#include "ordered_runner.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace host {

namespace {

using Clock = std::chrono::steady_clock;

// A thread costs about what some dozens of quick files do: the calling thread works alone until
// the files done so far tell, at their pace, that those left will take long enough to pay.
constexpr Clock::duration kAloneAtLeast = std::chrono::milliseconds(1);
constexpr Clock::duration kWorthThreads = std::chrono::milliseconds(3);

bool threadsPay(Clock::duration elapsed, std::size_t done, std::size_t left) {
  return elapsed >= kAloneAtLeast &&
         elapsed * static_cast<Clock::rep>(left) >= kWorthThreads * static_cast<Clock::rep>(done);
}

// The indices, taken one at a time from a shared count by the workers and by the calling
// thread, which also hands them on in order. An index costs a thread no lock: only a calling
// thread that has nothing left to take sleeps, and only then is it woken.
class Workers {
 public:
  Workers(std::size_t count, const std::function<void(std::size_t)>& work)
      : work_(work), slots_(count) {}

  // Stops and joins the workers, so that an early end leaves none behind.
  ~Workers() {
    next_ = slots_.size();
    for (std::thread& thread : threads_) thread.join();
  }
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  // Starts the workers that, with the calling thread, make up `threads`.
  void start(unsigned threads) {
    const std::size_t wanted = std::min<std::size_t>(threads - 1, slots_.size());
    for (std::size_t t = 0; t < wanted; ++t) {
      threads_.emplace_back([this] {
        while (runNext(nullptr)) {
        }
      });
    }
  }

  // Returns once work(i) is done, working on the indices no one has taken meanwhile; calls tick
  // with the number finished. Memory that ran out in work(i) runs out here.
  void await(std::size_t i, const std::function<void(std::size_t)>& tick) {
    tick(finished_);
    Slot& slot = slots_[i];
    while (!slot.ready) {
      if (runNext(&tick)) continue;
      // Every index is taken: the one awaited is in a worker's hands.
      std::unique_lock<std::mutex> lock(mutex_);
      waiting_ = true;
      readyOne_.wait_for(lock, std::chrono::milliseconds(100), [&] { return slot.ready.load(); });
      waiting_ = false;
      lock.unlock();
      tick(finished_);
    }
    if (slot.outOfMemory) std::rethrow_exception(slot.outOfMemory);
  }

 private:
  // Takes the next index and does it, calling `tick`, if given, after it; false when none is
  // left.
  bool runNext(const std::function<void(std::size_t)>* tick) {
    const std::size_t i = next_++;
    if (i >= slots_.size()) return false;
    try {
      work_(i);
    } catch (const std::bad_alloc&) {  // the thread's end: what no thread may let pass
      slots_[i].outOfMemory = std::current_exception();
    }
    slots_[i].ready = true;
    const std::size_t finished = ++finished_;
    if (tick) (*tick)(finished);
    if (waiting_) {
      const std::lock_guard<std::mutex> lock(mutex_);
      readyOne_.notify_one();
    }
    return true;
  }

  // Whether work(i) is done. Written once an index, a flag shares its cache line with others
  // at little cost; the results, written as they are made, have lines of their own.
  struct Slot {
    std::atomic<bool> ready{false};
    std::exception_ptr outOfMemory;
  };

  const std::function<void(std::size_t)>& work_;
  std::vector<Slot> slots_;
  std::atomic<std::size_t> next_{0};
  std::atomic<std::size_t> finished_{0};
  // The calling thread sleeps only with `waiting_` set, and every index made ready after it was
  // set is announced: of the two stores, each thread sees at least the other's.
  std::atomic<bool> waiting_{false};
  std::mutex mutex_;
  std::condition_variable readyOne_;
  std::vector<std::thread> threads_;
};

}  // namespace

void runIndicesInOrder(std::size_t count, unsigned threads,
                       const std::function<void(std::size_t)>& work,
                       const std::function<bool(std::size_t)>& deliver,
                       const std::function<void(std::size_t)>& tick) {
  Workers workers(count, work);
  const Clock::time_point begun = Clock::now();
  bool started = false;
  for (std::size_t i = 0; i < count; ++i) {
    if (!started && threadsPay(Clock::now() - begun, i, count - i)) {
      workers.start(threads);
      started = true;
    }
    workers.await(i, tick);
    if (!deliver(i)) return;
  }
}

}  // namespace host
