/*
 * Runs the tests once GoogleTest's flags and the corpus option are parsed.
 */
#include <gtest/gtest.h>

#include "tests/support/corpus.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  exifac::test::parseCorpusOption(argc, argv);
  return RUN_ALL_TESTS();
}
