/*
 * Moves whole files between disk and memory in binary mode, counts open descriptors, and ties a
 * temporary folder's life to an object.
 */
#include "tests/support/files.h"

#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace exifac::test {

// A file that cannot be opened gives empty bytes, just as an empty file does.
Bytes readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool writeFile(const std::filesystem::path& path, const Bytes& bytes) {
  return writeFile(path,
                   std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

bool writeFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes what is still buffered, so a late write error shows in fail() below.
  out.close();
  return !out.fail();
}

std::size_t openDescriptors() {
  namespace fs = std::filesystem;
  // The count includes the descriptor the iterator itself holds, so compare two counts.
  return static_cast<std::size_t>(
      std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

TempFolder::TempFolder() {
  std::random_device seed;
  path_ = std::filesystem::temp_directory_path() / ("exifac-test-" + std::to_string(seed()));
  std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder() {
  // With an error code, a failed removal does not throw out of the destructor, which would end the
  // program.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace exifac::test
