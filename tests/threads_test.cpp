// Many threads at once on the whole corpus, in both modes, give what one thread alone gives: the
// plug-in shares nothing between calls.
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/corpus.h"
#include "tests/support/costly_files.h"
#include "tests/support/files.h"
#include "tests/support/record.h"
#include "tests/support/tags.h"

namespace exifac::test {
namespace {

struct CorpusFile {
  std::string path;
  Bytes bytes;
  Record expected;
};

using CorpusThreads = CorpusTest;

TEST_F(CorpusThreads, ConcurrentCallsGiveTheSingleThreadedRecords) {
  std::vector<CorpusFile> files;
  for (const char* sub : {"real", "adversarial"}) {
    for (const auto& path : corpusFiles(sub)) {
      Bytes bytes = readFile(path);
      Record expected = runBytes(bytes);
      files.push_back({path.string(), std::move(bytes), std::move(expected)});
    }
  }
  constexpr std::size_t kThreads = 8;
  std::atomic<std::size_t> mismatches{0};
  std::vector<std::string> firstMismatch(kThreads);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Each thread starts elsewhere in the list, so that different files overlap.
      for (std::size_t n = 0; n < files.size(); ++n) {
        const CorpusFile& f = files[(n + t * files.size() / kThreads) % files.size()];
        const auto size = static_cast<std::uint32_t>(f.bytes.size());
        if (runBytes(f.bytes) == f.expected && runPath(f.path, size) == f.expected) continue;
        if (firstMismatch[t].empty()) firstMismatch[t] = f.path;
        ++mismatches;
      }
    });
  }
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(mismatches.load(), 0u) << testing::PrintToString(firstMismatch);
}

// Runs `work` on a new thread whose stack holds `bytes`.
void runOnStackOf(std::size_t bytes, const std::function<void()>& work) {
  pthread_attr_t attributes;
  ASSERT_EQ(pthread_attr_init(&attributes), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, bytes), 0);
  pthread_t thread;
  const auto start = [](void* w) -> void* {
    (*static_cast<const std::function<void()>*>(w))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attributes, start, const_cast<std::function<void()>*>(&work)),
            0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}

// Hosts run plug-ins on worker threads with small stacks: the costliest files, and values that
// print hundreds of digits, in path mode on a thread of 32 KiB.
TEST(Threads, CostliestFilesInPathModeOnA32KiBStack) {
  ExifFixture hugeValues;
  hugeValues.ifd0Chain = {{exifPointer()}};
  hugeValues.exifChain = {{rational(kExposureTime, 0xFFFFFFFFu, 1),
                           srational(kShutterSpeed, -1023, 1), rational(kAperture, 2047, 1),
                           rational(kFocalLength, 0xFFFFFFFFu, 1)}};
  const Bytes files[] = {wideDirectory(65535),
                         wideExifIfd(65535),
                         loopingChain(1000),
                         sharedExifIfd(255),
                         unterminatedText(65535, 1 << 18),
                         hugeValues.jpeg()};
  TempFolder folder;
  for (const Bytes& file : files) {
    const Record expected = runBytes(file);
    ASSERT_TRUE(expected.present);
    const auto path = (folder.path() / "costly.jpg").string();
    writeFile(path, file);
    Record fromPath;
    runOnStackOf(32 << 10,
                 [&] { fromPath = runPath(path, static_cast<std::uint32_t>(file.size())); });
    EXPECT_EQ(fromPath, expected);
  }
}

}  // namespace
}  // namespace exifac::test
