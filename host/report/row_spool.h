// Bytes set aside to be read back once, in order: in a temporary file, so that a report whose
// rows wait for its end holds few of them in memory, or in memory where no file can be had.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace host {

class RowSpool {
 public:
  void write(std::string_view bytes);
  // Hands every byte written to `read`, in pieces, in order; once.
  void readBack(const std::function<void(std::string_view)>& read);
  // Copies the next bytes written, up to `size` of them, into `into` and tells how many: 0 at
  // the end. The first call ends the writing; the bytes are read back once, in order.
  std::size_t read(char* into, std::size_t size);

 private:
  // The bytes gathered before each write to the file, and read back at a time.
  static constexpr std::size_t kPiece = 64 * 1024;

  void store();

  struct Close {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  std::unique_ptr<std::FILE, Close> file_;
  std::uint64_t stored_ = 0;  // the bytes the file holds whole
  std::string pending_;       // the bytes after them
  bool spilling_ = true;      // false once the file failed: the rest stays in memory
  bool reading_ = false;
  std::uint64_t readFromFile_ = 0;
  std::size_t readFromPending_ = 0;
};

}  // namespace host
