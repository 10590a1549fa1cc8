#include "tests/support/corpus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#ifndef EXIFAC_DEFAULT_CORPUS
#define EXIFAC_DEFAULT_CORPUS "../shared/corpus"
#endif

namespace exifac::test {
namespace {

std::filesystem::path& configuredRoot() {
  static std::filesystem::path root = EXIFAC_DEFAULT_CORPUS;
  return root;
}

}  // namespace

void parseCorpusOption(int& argc, char** argv) {
  constexpr const char kOption[] = "--corpus=";
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], kOption, sizeof(kOption) - 1) == 0) {
      configuredRoot() = argv[i] + sizeof(kOption) - 1;
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
}

std::filesystem::path corpusRoot() {
  std::error_code error;
  return std::filesystem::is_directory(configuredRoot() / "real", error) ? configuredRoot()
                                                                         : std::filesystem::path{};
}

std::vector<std::filesystem::path> corpusFiles(const std::string& sub) {
  std::vector<std::filesystem::path> files;
  const std::filesystem::path root = corpusRoot();
  if (root.empty()) return files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root / sub)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

bool corpusMissing() {
  if (!corpusRoot().empty()) return false;
  const char* ci = std::getenv("CI");
  if (ci != nullptr && std::strcmp(ci, "true") == 0) {
    ADD_FAILURE() << "the corpus is missing at " << configuredRoot() << " (--corpus=PATH)";
  } else {
    std::cout << "[  SKIPPED ] the corpus is missing at " << configuredRoot() << "\n";
  }
  return true;
}

}  // namespace exifac::test
