/*
 * Shares out a fixed number of bytes in the order in which threads ask. A request takes a ticket
 * and sleeps until its turn has come and its bytes are free; its Reservation later gives them back
 * and wakes the sleepers. One mutex guards the free count and both ticket counters.
 */
#include "memory_budget.h"

#include <algorithm>
#include <utility>

namespace thumbnail {

MemoryBudget::Reservation& MemoryBudget::Reservation::operator=(Reservation&& other) noexcept {
  if (this != &other) {
    // What this one held goes back first, else overwriting the fields would lose it to the budget.
    release();
    budget_ = std::exchange(other.budget_, nullptr);
    bytes_ = std::exchange(other.bytes_, 0);
  }
  return *this;
}

void MemoryBudget::Reservation::release() {
  if (budget_) budget_->release(bytes_);
  budget_ = nullptr;
  bytes_ = 0;
}

MemoryBudget::Reservation MemoryBudget::reserve(std::uint64_t bytes) {
  bytes = std::min(bytes, total_);
  std::unique_lock<std::mutex> lock(mutex_);
  const std::uint64_t ticket = nextTicket_++;
  freed_.wait(lock, [&] { return serving_ == ticket && free_ >= bytes; });
  free_ -= bytes;
  ++serving_;
  // The next ticket may fit in what is left.
  freed_.notify_all();
  return Reservation(this, bytes);
}

bool MemoryBudget::growTo(Reservation& held, std::uint64_t bytes) {
  if (bytes <= held.bytes_) return true;
  const std::lock_guard<std::mutex> lock(mutex_);
  const std::uint64_t more = bytes - held.bytes_;
  // Equal counters mean an empty queue.
  if (serving_ != nextTicket_ || free_ < more) return false;
  free_ -= more;
  held.bytes_ = bytes;
  held.budget_ = this;
  return true;
}

std::uint64_t MemoryBudget::waiting() {
  const std::lock_guard<std::mutex> lock(mutex_);
  return nextTicket_ - serving_;
}

void MemoryBudget::release(std::uint64_t bytes) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    free_ += bytes;
  }
  freed_.notify_all();
}

}  // namespace thumbnail
