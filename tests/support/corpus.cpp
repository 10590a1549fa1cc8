/*
 * Finds the corpus and lists its files; an empty path from corpusRoot() stands for a missing
 * corpus, and both the listing and the fixture's set-up go by it.
 */
#include "tests/support/corpus.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "tests/support/corpus_folder.h"

namespace exifac::test {

std::filesystem::path corpusRoot() {
  std::error_code error;
  const std::filesystem::path folder = corpusFolder();
  // With the error code, a missing folder gives false instead of throwing.
  return std::filesystem::is_directory(folder / "real", error) ? folder : std::filesystem::path{};
}

std::vector<std::filesystem::path> corpusFiles(const std::string& sub) {
  std::vector<std::filesystem::path> files;
  const std::filesystem::path root = corpusRoot();
  // Joined to an empty root, `sub` would be looked up from the working directory.
  if (root.empty()) return files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root / sub)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  // Directory iteration has no set order.
  std::sort(files.begin(), files.end());
  return files;
}

// The build counts a test skipped when its output says "no corpus at": the failure under CI
// says it otherwise.
void CorpusTest::SetUp() {
  if (!corpusRoot().empty()) return;
  const char* ci = std::getenv("CI");
  if (ci != nullptr && std::strcmp(ci, "true") == 0) {
    // FAIL returns from SetUp, so the skip below is not reached.
    FAIL() << "the corpus is missing at " << corpusFolder() << ", and CI needs it (EXIFAC_CORPUS)";
  }
  GTEST_SKIP() << "no corpus at " << corpusFolder() << " (EXIFAC_CORPUS names its folder)";
}

}  // namespace exifac::test
