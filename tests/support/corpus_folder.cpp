#include "tests/support/corpus_folder.h"

#include <cstdlib>

namespace exifac::test {

std::filesystem::path corpusFolder() {
  const char* named = std::getenv("EXIFAC_CORPUS");
  const std::filesystem::path folder =
      named != nullptr && *named != '\0' ? named : "../shared/corpus";
  // A path from the root of the drive counts as absolute here, on Windows as well.
  return folder.has_root_directory() ? folder : std::filesystem::path(EXIFAC_SOURCE_DIR) / folder;
}

}  // namespace exifac::test
