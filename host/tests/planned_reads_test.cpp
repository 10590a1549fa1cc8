// The files an index plans to read come back from their temporary file as they went in, in
// order, only those of the roots kept, however many spill past what is held in memory.
#include "catalogue/planned_reads.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace host::catalogue {
namespace {

// The i-th file of a plan: every third one replaces a stored row with i % 5 attributes, and
// names grow longer, so that records differ in size.
Reading fileNumber(int i) {
  Reading reading;
  reading.folder = "/photos/d" + std::to_string(i / 100);
  reading.name = std::string(static_cast<std::size_t>(i % 40), 'n') + std::to_string(i) + ".jpg";
  reading.path = reading.folder + "/" + reading.name;
  reading.stat = {i, i * 1'000'000'007LL, -i, 64769, 1'000'000 + i, i % 2 == 0};
  if (i % 3 == 0) {
    StoredRow& row = reading.previous.emplace();
    row.id = i + 1;
    row.state = i % 3;
    row.plugin = 7;
    row.stat = {i + 1, 2, 3, 4, 5, false};
    for (int a = 0; a < i % 5; ++a) row.attributes.push_back(a * 1000 + i);
  }
  return reading;
}

void expectSame(const FileStat& got, const FileStat& want) {
  EXPECT_EQ(got.size, want.size);
  EXPECT_EQ(got.mtimeNs, want.mtimeNs);
  EXPECT_EQ(got.ctimeNs, want.ctimeNs);
  EXPECT_EQ(got.device, want.device);
  EXPECT_EQ(got.inode, want.inode);
  EXPECT_EQ(got.regular, want.regular);
}

TEST(PlannedReads, GiveBackTheKeptRootsFilesInOrderAsTheyWentIn) {
  // 3,000 files of some 100 bytes each: several pieces of the spool go through its file.
  constexpr int kFiles = 3000;
  PlannedReads plan;
  std::vector<int> kept;
  for (int i = 0; i < kFiles; ++i) {
    const std::size_t owner = static_cast<std::size_t>(i % 3);  // root 1 is held back
    plan.add(owner, fileNumber(i));
    if (owner != 1) kept.push_back(i);
  }
  plan.keep({true, false, true}, kept.size());
  ASSERT_EQ(plan.size(), kept.size());
  for (const int i : kept) {
    const std::optional<Reading> got = plan.next();
    ASSERT_TRUE(got) << i;
    const Reading want = fileNumber(i);
    EXPECT_EQ(got->path, want.path);
    EXPECT_EQ(got->folder, want.folder);
    EXPECT_EQ(got->name, want.name);
    expectSame(got->stat, want.stat);
    ASSERT_EQ(got->previous.has_value(), want.previous.has_value()) << i;
    if (!want.previous) continue;
    EXPECT_EQ(got->previous->id, want.previous->id);
    EXPECT_EQ(got->previous->state, want.previous->state);
    EXPECT_EQ(got->previous->plugin, want.previous->plugin);
    expectSame(got->previous->stat, want.previous->stat);
    EXPECT_EQ(got->previous->attributes, want.previous->attributes);
  }
  EXPECT_FALSE(plan.next());
  EXPECT_FALSE(plan.failed());
}

TEST(PlannedReads, APlanOfNoFileGivesNone) {
  PlannedReads plan;
  plan.keep({}, 0);
  EXPECT_FALSE(plan.next());
  EXPECT_FALSE(plan.failed());
}

}  // namespace
}  // namespace host::catalogue
