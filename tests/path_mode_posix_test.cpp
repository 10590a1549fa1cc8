#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "tests/support/exif_fixture.h"
#include "tests/support/files.h"
#include "tests/support/record.h"
#include "tests/support/tags.h"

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
  f.ifd0Chain[0] = {text(kModel, "ABC-1")};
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

// A 2 MiB file whose IFD0 lies at 1 MiB, its camera name at the file's end and its Exif IFD near
// the start: a walk reads the file in three places far apart.
Bytes farIfd0File() {
  constexpr std::uint32_t kFar = 1u << 20;
  constexpr std::size_t kTiff = 12;
  constexpr std::size_t kLength = std::size_t{2} << 20;
  const std::string name = "FAR-CAMERA";
  const auto nameAt = static_cast<std::uint32_t>(kLength - kTiff - name.size() - 1);
  ExifFixture f;
  f.ifd0Chain[0] = {rawField(kModel, kAscii, static_cast<std::uint32_t>(name.size() + 1), nameAt),
                    exifPointer()};
  f.exifChain = {{rational(kFNumber, 28, 10)}};
  Bytes jpeg = f.jpeg();
  const auto ifd0 = jpeg.begin() + static_cast<std::ptrdiff_t>(kTiff + f.directoryOffset(0));
  const Bytes directory(ifd0, ifd0 + 2 + 2 * 12 + 4);
  jpeg.resize(kLength);
  const auto tiffAt = [&jpeg](std::size_t offset) {
    return jpeg.begin() + static_cast<std::ptrdiff_t>(kTiff + offset);
  };
  std::copy(directory.begin(), directory.end(), tiffAt(kFar));
  std::copy(name.begin(), name.end(), tiffAt(nameAt));
  patchU32(jpeg, kTiff + 4, kFar, false);
  return jpeg;
}

// Forks a process that runs `work` and ends with its result as exit status.
pid_t forkRunning(const std::function<int()>& work) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(work());
  return pid;
}

// Shortens the file to `cut` bytes and writes it back whole, again and again, until killed.
int shortenAndRestore(const std::string& path, const Bytes& bytes, off_t cut) {
  const int fd = ::open(path.c_str(), O_WRONLY);
  for (;;) {
    if (::ftruncate(fd, cut) != 0) return 2;
    if (::pwrite(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) return 2;
  }
}

// Path-mode calls while the file changes, from the writer's first change on: each gives nothing
// or attributes of the whole file. 1 when a record holds anything else.
int callWhileItChanges(const std::string& path, const Bytes& bytes, const Record& whole) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::filesystem::file_size(path) == bytes.size() &&
         std::chrono::steady_clock::now() < until) {
  }
  for (int call = 0; call < 2000 && std::chrono::steady_clock::now() < until; ++call) {
    const Record r = runPath(path, static_cast<std::uint32_t>(bytes.size()));
    for (const Attribute& a : r.atts) {
      if (std::find(whole.atts.begin(), whole.atts.end(), a) == whole.atts.end()) return 1;
    }
  }
  return 0;
}

// A file shortened by another process during the call (a photo saved in place) must never take
// the host down: no call may end in a signal.
TEST(PathModePosix, AFileShortenedDuringTheCallNeverEndsItInASignal) {
  TempFolder folder;
  const auto path = (folder.path() / "changing.jpg").string();
  const Bytes bytes = farIfd0File();
  writeFile(path, bytes);
  const Record whole = runPath(path, static_cast<std::uint32_t>(bytes.size()));
  ASSERT_EQ(whole.atts.size(), 2u) << whole;  // camera name and F-number
  ASSERT_EQ(whole, runBytes(bytes));
  for (const off_t cut : {off_t{4096}, off_t{(1 << 20) + 65536}}) {
    SCOPED_TRACE(cut);
    const pid_t writer = forkRunning([&] { return shortenAndRestore(path, bytes, cut); });
    const pid_t caller = forkRunning([&] { return callWhileItChanges(path, bytes, whole); });
    int status = 0;
    ASSERT_EQ(::waitpid(caller, &status, 0), caller);
    ::kill(writer, SIGKILL);
    ::waitpid(writer, nullptr, 0);
    EXPECT_FALSE(WIFSIGNALED(status)) << "signal " << WTERMSIG(status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a record of other bytes";
  }
}

}  // namespace
}  // namespace exifac::test
