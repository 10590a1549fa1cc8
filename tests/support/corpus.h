// The shared test corpus for the tests that read it (corpus_folder.h says where it lies). Such a
// test is a TEST_F of CorpusTest under a suite name that starts with "Corpus", so that the build
// runs them as a test of their own: without the corpus each is skipped, and fails under CI.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace exifac::test {

// The corpus folder, or an empty path when it holds no real/.
std::filesystem::path corpusRoot();

// Every regular file below `sub` of the corpus, sorted.
std::vector<std::filesystem::path> corpusFiles(const std::string& sub);

class CorpusTest : public ::testing::Test {
 protected:
  void SetUp() override;
};

}  // namespace exifac::test
