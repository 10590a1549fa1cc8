// Runs the files' requests on worker threads and hands the results back in input order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <type_traits>
#include <vector>

namespace host {

// Where the indices of a run come from, when their number is not known at the start.
struct IndexSource {
  // Readies index i for work(i), or says with false that neither it nor any after it comes.
  // Called in the order of i, one call at a time, on any of the run's threads.
  std::function<bool(std::size_t)> take;
  // How many indices are sure to come after those taken, at the least, or kManyLeft when
  // there may be many more than the source can tell yet.
  std::function<std::size_t()> left;
};

constexpr std::size_t kManyLeft = SIZE_MAX;

// How many indices a run of `threads` threads has taken and not yet delivered, at most: results
// wait in a window of that many, so that memory does not grow with the run.
std::size_t runWindow(unsigned threads);

// Runs work(i) for every index `source` gives on up to `threads` threads, the calling thread one
// of them, each taking the next index as it is free and no further than runWindow(threads) past
// the first not delivered; the others start only once the indices done tell that those left will
// take long enough to pay for them. On the calling thread, deliver(i) is called in the order of
// i, once work(i) is done, whatever order they finish in, and stops the run by returning false;
// `tick` gets the number finished so far, now and then. Memory that runs out in work(i) or in
// take(i) on another thread is thrown again on the calling thread, at deliver(i)'s turn; `work`
// and `take` throw nothing else.
void runIndicesInOrder(const IndexSource& source, unsigned threads,
                       const std::function<void(std::size_t)>& work,
                       const std::function<bool(std::size_t)>& deliver,
                       const std::function<void(std::size_t)>& tick);

// The same for items that `next` gives one at a time (none: the run's end) and for work that
// gives a result: work(item) runs on any thread, deliver(result) gets the results in the items'
// order, and each goes once it returns. `left()` is how many items are sure to come still, or
// kManyLeft.
template <typename Next, typename Left, typename Work, typename Deliver>
void runItemsInOrder(const Next& next, const Left& left, unsigned threads, const Work& work,
                     const Deliver& deliver, const std::function<void(std::size_t)>& tick) {
  using Item = typename std::invoke_result_t<const Next&>::value_type;
  using Result = std::invoke_result_t<const Work&, Item&>;
  if (threads <= 1) {
    std::size_t done = 0;
    for (std::optional<Item> item = next(); item; item = next()) {
      Result result = work(*item);
      tick(++done);
      if (!deliver(result)) return;
    }
    return;
  }
  // A cache line or more a slot, so that threads at work on neighbouring ones do not take turns
  // holding one.
  struct alignas(64) Slot {
    std::optional<Item> item;
    Result result;
  };
  std::vector<Slot> slots(runWindow(threads));
  const auto slot = [&](std::size_t i) -> Slot& { return slots[i % slots.size()]; };
  const IndexSource source{[&](std::size_t i) { return (slot(i).item = next()).has_value(); },
                           [&] { return static_cast<std::size_t>(left()); }};
  runIndicesInOrder(
      source, threads,
      [&](std::size_t i) {
        Slot& s = slot(i);
        s.result = work(*s.item);
        s.item.reset();
      },
      [&](std::size_t i) {
        Slot& s = slot(i);
        const bool more = deliver(s.result);
        s.result = Result{};  // delivered: its memory can go
        return more;
      },
      tick);
}

// Work on the indices below `count` that gives a result.
template <typename Work, typename Deliver>
void runInOrder(std::size_t count, unsigned threads, const Work& work, const Deliver& deliver,
                const std::function<void(std::size_t)>& tick) {
  std::size_t taken = 0;
  runItemsInOrder(
      [&]() -> std::optional<std::size_t> {
        if (taken == count) return std::nullopt;
        return taken++;
      },
      [&] { return count - taken; }, threads, [&](std::size_t& i) { return work(i); }, deliver,
      tick);
}

}  // namespace host
