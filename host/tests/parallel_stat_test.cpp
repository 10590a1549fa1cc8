// The index's parallel stat gives for each name what one stat on the caller's thread gives, in
// the names' order, whether the folder's calls are shared with helpers or not.
#include "catalogue/parallel_stat.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/files.h"

namespace host::catalogue {
namespace {

namespace fs = std::filesystem;

TEST(ParallelStat, EachNameGetsItsOwnStatWithAnyNumberOfHelpers) {
  exifac::test::TempFolder temp;
  const fs::path folder = temp.path();
  std::vector<std::string> names;
  for (int i = 0; i < 100; ++i) {
    names.push_back("f" + std::to_string(i));
    // Files of distinct sizes, every seventh name missing and every eleventh a folder.
    if (i % 11 == 0) {
      fs::create_directory(folder / names.back());
    } else if (i % 7 != 0) {
      ASSERT_TRUE(exifac::test::writeFile(folder / names.back(),
                                          std::string(static_cast<std::size_t>(i), 'x')));
    }
  }
  fs::create_symlink(folder / "f1", folder / "link");
  names.push_back("link");
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  for (const std::size_t count : {names.size(), std::size_t{3}, std::size_t{0}}) {
    std::vector<const std::string*> asked;
    for (std::size_t i = 0; i < count; ++i) asked.push_back(&names[i]);
    for (const unsigned helpers : {0u, 3u}) {
      ParallelStat stat(helpers);
      for (int repeat = 0; repeat < 3; ++repeat) {
        const std::vector<StatResult> results = stat.statAll(fd, asked);
        ASSERT_EQ(results.size(), count);
        for (std::size_t i = 0; i < count; ++i) {
          struct stat expected {};
          const bool found = fstatat(fd, names[i].c_str(), &expected, 0) == 0;
          EXPECT_EQ(results[i].found, found) << names[i];
          if (found) {
            EXPECT_EQ(results[i].status.st_ino, expected.st_ino) << names[i];
            EXPECT_EQ(results[i].status.st_size, expected.st_size) << names[i];
          }
        }
      }
    }
  }
  close(fd);
}

}  // namespace
}  // namespace host::catalogue
