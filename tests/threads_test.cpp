// Many threads at once on the whole corpus, in both modes, give what one thread alone gives: the
// plug-in shares nothing between calls.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/corpus.h"
#include "tests/support/files.h"
#include "tests/support/record.h"

namespace exifac::test {
namespace {

struct CorpusFile {
  std::string path;
  Bytes bytes;
  Record expected;
};

TEST(Threads, ConcurrentCallsGiveTheSingleThreadedRecords) {
  if (corpusMissing()) return;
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

}  // namespace
}  // namespace exifac::test
