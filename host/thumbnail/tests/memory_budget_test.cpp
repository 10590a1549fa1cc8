#include "thumbnail/memory_budget.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace thumbnail {
namespace {

// Blocks until `count` threads wait in the budget.
void untilWaiting(MemoryBudget& budget, std::uint64_t count) {
  while (budget.waiting() < count) std::this_thread::yield();
}

TEST(MemoryBudget, ARequestWaitsForWhatIsHeldAndNoLaterOnePassesIt) {
  MemoryBudget budget(100);
  MemoryBudget::Reservation first = budget.reserve(60);
  std::atomic<int> served{0};
  std::atomic<int> large{0};
  std::atomic<int> small{0};
  // 90 do not fit beside 60; 20 would, but they asked after the 90. Nor do 20 fit beside 90, so
  // that the count shows the order in which they were served.
  std::thread waitsForRoom([&] {
    const MemoryBudget::Reservation held = budget.reserve(90);
    large = ++served;
  });
  untilWaiting(budget, 1);
  std::thread waitsItsTurn([&] {
    const MemoryBudget::Reservation held = budget.reserve(20);
    small = ++served;
  });
  untilWaiting(budget, 2);
  EXPECT_EQ(served, 0);
  // Nor may a holder grow into what a waiting thread needs.
  EXPECT_FALSE(budget.growTo(first, 70));
  EXPECT_EQ(first.bytes(), 60u);
  first = MemoryBudget::Reservation();
  waitsForRoom.join();
  waitsItsTurn.join();
  EXPECT_EQ(large, 1);
  EXPECT_EQ(small, 2);
}

TEST(MemoryBudget, GrowingTakesOnlyWhatIsFreeAndEveryEndGivesBack) {
  MemoryBudget budget(100);
  {
    MemoryBudget::Reservation held = budget.reserve(30);
    const MemoryBudget::Reservation other = budget.reserve(40);
    EXPECT_TRUE(budget.growTo(held, 60));
    EXPECT_EQ(held.bytes(), 60u);
    EXPECT_FALSE(budget.growTo(held, 61));
    EXPECT_EQ(held.bytes(), 60u);
    EXPECT_TRUE(budget.growTo(held, 20));  // already held
    MemoryBudget::Reservation moved = std::move(held);
    EXPECT_EQ(moved.bytes(), 60u);
    EXPECT_EQ(held.bytes(), 0u);
  }
  // Everything came back; a request for more than the whole waits for the whole and no more.
  const MemoryBudget::Reservation whole = budget.reserve(1000);
  EXPECT_EQ(whole.bytes(), 100u);
  MemoryBudget::Reservation none;
  EXPECT_FALSE(budget.growTo(none, 1));
}

}  // namespace
}  // namespace thumbnail
