// Whole-file reads and a temporary folder for tests that hand the plug-in a path.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>

#include "tests/support/exif_fixture.h"

namespace exifac::test {

Bytes readFile(const std::filesystem::path& path);
// False when not every byte was written.
bool writeFile(const std::filesystem::path& path, const Bytes& bytes);
bool writeFile(const std::filesystem::path& path, std::string_view bytes);

// How many descriptors this process holds open (Linux: /proc/self/fd), counted where a test
// checks that a step left none behind.
std::size_t openDescriptors();

// A fresh folder, removed with everything in it when the object goes.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace exifac::test
