// Memory shared by threads that each need a part of it for a while: a thread waits, holding
// nothing, until its part is free, in the order the threads asked.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace thumbnail {

class MemoryBudget {
 public:
  explicit MemoryBudget(std::uint64_t bytes) : total_(bytes), free_(bytes) {}

  // Bytes held until the reservation ends; an empty one holds none.
  class Reservation {
   public:
    Reservation() = default;
    Reservation(Reservation&& other) noexcept { *this = std::move(other); }
    Reservation& operator=(Reservation&& other) noexcept;
    ~Reservation() { release(); }
    std::uint64_t bytes() const { return bytes_; }

   private:
    friend class MemoryBudget;
    Reservation(MemoryBudget* budget, std::uint64_t bytes) : budget_(budget), bytes_(bytes) {}
    void release();
    MemoryBudget* budget_ = nullptr;
    std::uint64_t bytes_ = 0;
  };

  // Waits until `bytes` are free and every thread that asked earlier has its part. More than the
  // whole budget waits for the whole of it, so that no request waits for ever.
  Reservation reserve(std::uint64_t bytes);

  // Raises what `held` holds to `bytes` if that much more is free now and no thread waits;
  // false, holding what it held, otherwise.
  bool growTo(Reservation& held, std::uint64_t bytes);

  // Threads waiting in reserve().
  std::uint64_t waiting();

 private:
  void release(std::uint64_t bytes);

  const std::uint64_t total_;
  std::mutex mutex_;
  std::condition_variable freed_;
  std::uint64_t free_;
  // The tickets handed out and the one served next: a large request is not passed by smaller
  // ones that came after it.
  std::uint64_t nextTicket_ = 0;
  std::uint64_t serving_ = 0;
};

}  // namespace thumbnail
