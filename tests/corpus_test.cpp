// Every file of the shared corpus gives the same record from its path as from its bytes.
#include <gtest/gtest.h>

#include "tests/support/corpus.h"
#include "tests/support/files.h"
#include "tests/support/record.h"

namespace exifac::test {
namespace {

void expectBothModesAgree(const std::string& sub, std::size_t& records) {
  for (const auto& path : corpusFiles(sub)) {
    const Bytes bytes = readFile(path);
    const Record fromBytes = runBytes(bytes);
    EXPECT_EQ(runPath(path.string(), static_cast<std::uint32_t>(bytes.size())), fromBytes) << path;
    records += fromBytes.present ? 1 : 0;
  }
}

using Corpus = CorpusTest;

TEST_F(Corpus, RealFilesGiveTheSameRecordInBothModes) {
  std::size_t records = 0;
  expectBothModesAgree("real", records);
  EXPECT_GT(records, 50u) << "most real camera files carry a camera name";
}

TEST_F(Corpus, AdversarialFilesGiveTheSameRecordInBothModes) {
  std::size_t records = 0;
  expectBothModesAgree("adversarial", records);
}

}  // namespace
}  // namespace exifac::test
