#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/support/exif_fixture.h"
#include "tests/support/files.h"
#include "tests/support/record.h"

namespace exifac::test {
namespace {

std::size_t openDescriptors() {
  std::size_t n = 0;
  for (auto it = std::filesystem::directory_iterator("/proc/self/fd");
       it != std::filesystem::directory_iterator(); ++it) {
    ++n;
  }
  return n;
}

TEST(PathModePosix, NoDescriptorStaysOpen) {
  TempFolder folder;
  ExifFixture f;
  f.ifd0Chain[0] = {text(272, "ABC-1")};
  const Bytes jpeg = f.jpeg();
  const auto good = (folder.path() / "a.jpg").string();
  const auto notJpeg = (folder.path() / "b.jpg").string();
  writeFile(good, jpeg);
  writeFile(notJpeg, Bytes(100, 'x'));
  const auto missing = (folder.path() / "missing.jpg").string();
  const auto dir = folder.path().string();
  const std::size_t before = openDescriptors();
  for (int i = 0; i < 200; ++i) {
    for (const auto& p : {good, notJpeg, missing, dir})
      runPath(p, static_cast<std::uint32_t>(jpeg.size()));
  }
  EXPECT_EQ(openDescriptors(), before);
}

TEST(PathModePosix, NamedPipeGivesNothingAtOnce) {
  TempFolder folder;
  const auto pipe = (folder.path() / "pipe.jpg").string();
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  EXPECT_FALSE(runPath(pipe, 1000).present) << "no writer ever comes: the open must not wait";
}

}  // namespace
}  // namespace exifac::test
