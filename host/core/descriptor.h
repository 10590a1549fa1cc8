// A file descriptor owned: closed once, on every path, whatever the system.
#pragma once

namespace host {

class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor();
  Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
  Descriptor& operator=(Descriptor&& other) noexcept;
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes now; false when the system reports that the written bytes did not all arrive.
  bool close();
  // Hands the descriptor over to a new owner (fdopendir's DIR) and owns none.
  int release();

 private:
  int fd_ = -1;
};

}  // namespace host
