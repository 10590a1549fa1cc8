// A folder whose listing fails after it was opened: fdopendir, which takes its descriptor over,
// is made to fail here (this binary's definition stands in for the system's), so that the
// descriptor stays with the caller, which must close it.
#include <dirent.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>

#include "catalogue/catalogue_file.h"
#include "catalogue/index_scan.h"
#include "core/owned_folder.h"
#include "tests/support/files.h"

namespace {

bool listingFails = false;

}  // namespace

extern "C" DIR* fdopendir(int fd) {
  if (listingFails) {
    errno = ENOMEM;
    return nullptr;
  }
  static const auto system = reinterpret_cast<DIR* (*)(int)>(dlsym(RTLD_NEXT, "fdopendir"));
  return system(fd);
}

namespace host {
namespace {

namespace fs = std::filesystem;

class ListingFailure : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(photos() / "2024");
    ASSERT_TRUE(exifac::test::writeFile(photos() / "a.jpg", "not read by a scan"));
  }
  void TearDown() override { listingFails = false; }
  fs::path photos() const { return temp_.path() / "photos"; }

  exifac::test::TempFolder temp_;
};

TEST_F(ListingFailure, AFolderThatOpensButCannotBeListedKeepsNoDescriptor) {
  Expected<std::unique_ptr<catalogue::Database>> db =
      catalogue::openForWriting((temp_.path() / "catalogue.db").string());
  ASSERT_TRUE(db) << db.error().message;
  const Expected<OwnedFolder> folder = OwnedFolder::open(photos().string(), false);
  ASSERT_TRUE(folder);
  const std::size_t before = exifac::test::openDescriptors();
  listingFails = true;

  const Expected<catalogue::IndexPlan> plan =
      catalogue::scanRoots(**db, {{photos().string(), true}}, {});
  ASSERT_TRUE(plan) << plan.error().message;
  ASSERT_EQ(plan->held.size(), 1u);  // a root not listed is held back, and says why
  EXPECT_EQ(plan->held[0].why, "cannot list the folder: Cannot allocate memory");
  const Expected<std::vector<FolderEntry>> entries = folder->entries();
  ASSERT_FALSE(entries);
  EXPECT_EQ(entries.error().message,
            "cannot list the folder " + photos().string() + ": Cannot allocate memory");

  listingFails = false;
  EXPECT_EQ(exifac::test::openDescriptors(), before);
}

}  // namespace
}  // namespace host
