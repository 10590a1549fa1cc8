// Where the shared test corpus lies: the --corpus=PATH option, else the folder the build names.
// Without it the tests fail under CI and are skipped elsewhere.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace exifac::test {

// Takes --corpus=PATH out of the command line; call from main before the tests run.
void parseCorpusOption(int& argc, char** argv);

// The corpus folder, or an empty path when it is missing.
std::filesystem::path corpusRoot();

// Every regular file below `sub` of the corpus, sorted.
std::vector<std::filesystem::path> corpusFiles(const std::string& sub);

// Records a failure under CI, a skip elsewhere; use as `if (corpusMissing()) return;` in TEST.
bool corpusMissing();

}  // namespace exifac::test
