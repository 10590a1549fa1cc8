// Every file kept in tests/regressions once failed (found by the fuzzer or built to be costly);
// each must give null or a well-formed record, the same in both modes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tests/support/files.h"
#include "tests/support/record.h"

namespace exifac::test {
namespace {

TEST(Regressions, KeptFilesGiveNullOrTheSameRecordInBothModes) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(EXIFAC_REGRESSIONS)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty()) << EXIFAC_REGRESSIONS;
  for (const auto& path : files) {
    const Bytes bytes = readFile(path);
    const Record fromBytes = runBytes(bytes);
    EXPECT_EQ(runPath(path.string(), static_cast<std::uint32_t>(bytes.size())), fromBytes) << path;
    for (const Attribute& a : fromBytes.atts) EXPECT_FALSE(a.name.empty()) << path;
  }
}

}  // namespace
}  // namespace exifac::test
