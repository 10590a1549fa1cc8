// Where the shared test corpus lies, read when a program runs, so that one build serves any
// corpus: the folder named by EXIFAC_CORPUS, else ../shared/corpus; a relative path is taken from
// the project's root.
#pragma once

#include <filesystem>

namespace exifac::test {

std::filesystem::path corpusFolder();

}  // namespace exifac::test
