/*
 * Runs numbered work on one or several threads and checks that results are delivered strictly in
 * index order, however the workers finish. Each test passes callbacks that do the work and take
 * the results, and records what arrives. The tests cover a consumer that stops early, an exception
 * thrown while working on or taking an item, and the limit on how far items may run ahead of
 * delivery.
 */
#include "core/ordered_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace host {
namespace {

// Slow enough that the workers start, each index's own pace so that they finish out of order.
void pause(std::size_t i) {
  // Pauses lie between 200 and 699 microseconds and do not grow with the index: item 1 waits 619,
  // item 2 only 538, so a later item can be done first.
  std::this_thread::sleep_for(std::chrono::microseconds(200 + (i * 7919) % 500));
}

TEST(RunInOrder, DeliversResultsOfAnyTypeInOrderAndStopsWhenAsked) {
  struct Case {
    unsigned threads;
    std::size_t stopAfter;  // deliveries before the run is stopped
  };
  for (const Case c : {Case{1, 40}, Case{8, 40}, Case{8, 17}, Case{3, 1}}) {
    std::vector<std::string> delivered;
    runInOrder(
        40, c.threads,
        [](std::size_t i) {
          pause(i);
          return std::to_string(i);
        },
        [&](std::string& result) {
          delivered.push_back(result);
          // The result is stored before the test, so the delivery that returns false still counts:
          // with stopAfter 17, the seventeenth call ends the run and 17 results are kept.
          return delivered.size() < c.stopAfter;
        },
        [](std::size_t) {});
    ASSERT_EQ(delivered.size(), c.stopAfter) << c.threads << " threads";
    for (std::size_t i = 0; i < delivered.size(); ++i) EXPECT_EQ(delivered[i], std::to_string(i));
  }
}

TEST(RunInOrder, MemoryThatRunsOutOnAWorkerReachesTheCallerAtItsTurn) {
  for (const unsigned threads : {1u, 8u}) {
    std::vector<int> delivered;
    EXPECT_THROW(runInOrder(
                     60, threads,
                     [](std::size_t i) {
                       pause(i);
                       // Items 0 to 44 come before the failing one, hence the 45 deliveries
                       // expected below, even if later items were finished by then.
                       if (i == 45) throw std::bad_alloc();
                       return static_cast<int>(i);
                     },
                     [&](int& result) {
                       delivered.push_back(result);
                       return true;
                     },
                     [](std::size_t) {}),
                 std::bad_alloc);
    EXPECT_EQ(delivered.size(), 45u) << threads << " threads: every result before it, in order";
  }
}

TEST(RunItemsInOrder, AnItemSlowToDoHoldsTheOthersToTheWindow) {
  for (const unsigned threads : {2u, 8u}) {
    // The count must stay above 300 for the stall below to happen at all.
    const std::size_t count = 5 * runWindow(threads);
    std::size_t given = 0;
    std::atomic<std::size_t> delivered{0};  // read by the thread that takes the next item
    std::size_t mostAhead = 0;              // items given and not yet delivered
    runItemsInOrder(
        [&]() -> std::optional<std::size_t> {
          if (given == count) return std::nullopt;
          // Taken before the new item is counted: with 10 given and 4 delivered it records 6. The
          // window thus bounds what is outstanding at the moment another item is asked for.
          mostAhead = std::max(mostAhead, given - delivered);
          return given++;
        },
        [&] { return kManyLeft; }, threads,
        [](std::size_t& i) {
          // One item stalls while the others would race on without the window.
          if (i == 300) std::this_thread::sleep_for(std::chrono::milliseconds(100));
          return i;
        },
        [&](std::size_t& i) {
          EXPECT_EQ(i, delivered);
          ++delivered;
          return true;
        },
        [](std::size_t) {});
    EXPECT_EQ(delivered, count) << threads << " threads";
    EXPECT_LE(mostAhead, runWindow(threads)) << threads << " threads";
  }
}

TEST(RunItemsInOrder, MemoryThatRunsOutTakingAnItemReachesTheCallerAtItsTurn) {
  for (const unsigned threads : {1u, 8u}) {
    std::size_t given = 0;
    std::vector<std::size_t> delivered;
    EXPECT_THROW(runItemsInOrder(
                     [&]() -> std::optional<std::size_t> {
                       // Here the source of items fails, not the work on them. Items 0 to 44 may
                       // still be with the workers at that moment, and must be delivered before
                       // the exception comes out.
                       if (given == 45) throw std::bad_alloc();
                       return given++;
                     },
                     [&] { return kManyLeft; }, threads,
                     [](std::size_t& i) {
                       pause(i);
                       return i;
                     },
                     [&](std::size_t& i) {
                       delivered.push_back(i);
                       return true;
                     },
                     [](std::size_t) {}),
                 std::bad_alloc);
    EXPECT_EQ(delivered.size(), 45u) << threads << " threads: every item before it, in order";
  }
}

}  // namespace
}  // namespace host
