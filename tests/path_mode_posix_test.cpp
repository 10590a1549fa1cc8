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
#include <iostream>
#include <string>
#include <utility>
#include <vector>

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

// A byte range [begin, end) of a file.
using Span = std::pair<std::size_t, std::size_t>;

// A 2 MiB file whose IFD0 lies at 1 MiB, its camera name at the file's end and its Exif IFD near
// the start: a walk reads the file in three places far apart, which `parts` names.
struct FarFile {
  Bytes bytes;
  std::vector<Span> parts;
};

FarFile farIfd0File() {
  constexpr std::uint32_t kFar = 1u << 20;
  constexpr std::size_t kTiff = 12;
  constexpr std::size_t kLength = std::size_t{2} << 20;
  constexpr std::size_t kDirectoryLength = 2 + 2 * 12 + 4;
  const std::string name = "FAR-CAMERA";
  const auto nameAt = static_cast<std::uint32_t>(kLength - kTiff - name.size() - 1);
  ExifFixture f;
  f.ifd0Chain[0] = {rawField(kModel, kAscii, static_cast<std::uint32_t>(name.size() + 1), nameAt),
                    exifPointer()};
  f.exifChain = {{rational(kFNumber, 28, 10)}};
  Bytes jpeg = f.jpeg();
  const std::size_t head = jpeg.size();
  const auto ifd0 = jpeg.begin() + static_cast<std::ptrdiff_t>(kTiff + f.directoryOffset(0));
  const Bytes directory(ifd0, ifd0 + kDirectoryLength);
  jpeg.resize(kLength);
  const auto tiffAt = [&jpeg](std::size_t offset) {
    return jpeg.begin() + static_cast<std::ptrdiff_t>(kTiff + offset);
  };
  std::copy(directory.begin(), directory.end(), tiffAt(kFar));
  std::copy(name.begin(), name.end(), tiffAt(nameAt));
  patchU32(jpeg, kTiff + 4, kFar, false);
  return {jpeg,
          {{0, head}, {kTiff + kFar, kTiff + kFar + kDirectoryLength}, {kTiff + nameAt, kLength}}};
}

// The records that memory mode gives for every state that shortenAndRestore can leave the file
// in, from the cut on: its first k bytes for a length k from `cut` to the whole, or its whole
// length with zeros from a page boundary on (the kernel shows an extension's pages as zeros for a
// moment). A record changes only where k or the boundary crosses a part of the file that the walk
// reads, so these lengths and boundaries stand for all the others.
std::vector<Record> recordsWhileItChanges(const FarFile& file, std::size_t cut) {
  const std::size_t whole = file.bytes.size();
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  std::vector<std::size_t> lengths{cut, whole};
  std::vector<std::size_t> zerosFrom{(cut + page - 1) / page * page};
  for (const auto& [begin, end] : file.parts) {
    for (std::size_t k = std::max(begin, cut); k <= std::min(end, whole); ++k) lengths.push_back(k);
    for (std::size_t p = begin / page * page; p <= end + page - 1; p += page) {
      if (p >= cut && p < whole) zerosFrom.push_back(p);
    }
  }
  std::vector<Record> records;
  const auto keep = [&records](const Record& r) {
    if (std::find(records.begin(), records.end(), r) == records.end()) records.push_back(r);
  };
  for (const std::size_t k : lengths) keep(runBytes(file.bytes.data(), k));
  for (const std::size_t p : zerosFrom) {
    Bytes zeroed = file.bytes;
    std::fill(zeroed.begin() + static_cast<std::ptrdiff_t>(p), zeroed.end(), 0);
    keep(runBytes(zeroed));
  }
  return records;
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

// Path-mode calls while the file changes, from the writer's first change on: each must give one of
// the `allowed` records. 1 (with the record on standard error) when one gives another.
int callWhileItChanges(const std::string& path, std::size_t length,
                       const std::vector<Record>& allowed) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::filesystem::file_size(path) == length && std::chrono::steady_clock::now() < until) {
  }
  for (int call = 0; call < 2000 && std::chrono::steady_clock::now() < until; ++call) {
    const Record r = runPath(path, static_cast<std::uint32_t>(length));
    if (std::find(allowed.begin(), allowed.end(), r) == allowed.end()) {
      std::cerr << "a record of no state of the file: " << r << "\n";
      return 1;
    }
  }
  return 0;
}

// A file shortened by another process during the call (a photo saved in place) must never take
// the host down: no call may end in a signal, and each gives what memory mode gives for some
// state that the file passes through.
TEST(PathModePosix, AFileShortenedDuringTheCallNeverEndsItInASignal) {
  TempFolder folder;
  const auto path = (folder.path() / "changing.jpg").string();
  const FarFile file = farIfd0File();
  const Bytes& bytes = file.bytes;
  writeFile(path, bytes);
  const Record whole = runPath(path, static_cast<std::uint32_t>(bytes.size()));
  ASSERT_EQ(whole.atts.size(), 2u) << whole;  // camera name and F-number
  ASSERT_EQ(whole, runBytes(bytes));
  for (const std::size_t cut : {std::size_t{4096}, std::size_t{(1 << 20) + 65536}}) {
    SCOPED_TRACE(cut);
    // A writer killed in its loop leaves the file in any state: each run starts from the whole.
    ASSERT_TRUE(writeFile(path, bytes));
    const std::vector<Record> allowed = recordsWhileItChanges(file, cut);
    const pid_t writer =
        forkRunning([&] { return shortenAndRestore(path, bytes, static_cast<off_t>(cut)); });
    const pid_t caller =
        forkRunning([&] { return callWhileItChanges(path, bytes.size(), allowed); });
    int status = 0;
    ASSERT_EQ(::waitpid(caller, &status, 0), caller);
    ::kill(writer, SIGKILL);
    ::waitpid(writer, nullptr, 0);
    EXPECT_FALSE(WIFSIGNALED(status)) << "signal " << WTERMSIG(status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "a record of no state of the file";
  }
}

}  // namespace
}  // namespace exifac::test
