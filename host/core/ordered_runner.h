// Runs the files' requests on worker threads and hands the results back in input order.
#pragma once

#include <cstddef>
#include <functional>
#include <type_traits>
#include <vector>

namespace host {

// Runs work(i) for every i below `count` on up to `threads` threads, the calling thread one of
// them, each taking the next index as it is free; the others start only once the indices done
// tell that those left will take long enough to pay for them. On the calling thread, deliver(i)
// is called in the order of i, once work(i) is done, whatever order they finish in, and stops
// the run by returning false; `tick` gets the number finished so far, now and then. Memory that
// runs out in work(i) on another thread is thrown again on the calling thread, at deliver(i)'s
// turn; `work` throws nothing else.
void runIndicesInOrder(std::size_t count, unsigned threads,
                       const std::function<void(std::size_t)>& work,
                       const std::function<bool(std::size_t)>& deliver,
                       const std::function<void(std::size_t)>& tick);

// The same for work that gives a result: deliver(result) gets result i, which goes once it
// returns.
template <typename Work, typename Deliver>
void runInOrder(std::size_t count, unsigned threads, const Work& work, const Deliver& deliver,
                const std::function<void(std::size_t)>& tick) {
  using Result = std::invoke_result_t<const Work&, std::size_t>;
  if (threads <= 1 || count <= 1) {
    for (std::size_t i = 0; i < count; ++i) {
      Result result = work(i);
      tick(i + 1);
      if (!deliver(result)) return;
    }
    return;
  }
  // A cache line or more a result, so that threads at work on neighbouring ones do not take
  // turns holding one.
  struct alignas(64) Slot {
    Result result;
  };
  std::vector<Slot> slots(count);
  runIndicesInOrder(
      count, threads, [&](std::size_t i) { slots[i].result = work(i); },
      [&](std::size_t i) {
        const bool more = deliver(slots[i].result);
        slots[i].result = Result{};  // delivered: its memory can go
        return more;
      },
      tick);
}

}  // namespace host
