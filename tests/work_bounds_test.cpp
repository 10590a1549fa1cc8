// Files built to be expensive stay cheap: the walk stops at its bounds and the record keeps
// within its budget, however the file multiplies its entries and texts. Their cost in time is
// shown by bench/worst_case_bench.cpp.
#include <gtest/gtest.h>

#include <cstring>

#include "exif/ifd_walk.h"
#include "exif/walk_budget.h"
#include "record/ac_record.h"
#include "tests/support/costly_files.h"
#include "tests/support/cp932.h"
#include "tests/support/record.h"
#include "tests/support/tags.h"
#include "tiff/tiff.h"

namespace exifac::test {
namespace {

std::size_t recordBytes(const Record& r) {
  std::size_t bytes = r.comment.value_or("").size() + 1;
  for (const Attribute& a : r.atts) {
    bytes += a.name.size() + 1 + kRecordBytesPerAttribute;
    if (a.catPath) bytes += a.catPath->size() + 1;
  }
  return bytes;
}

TEST(WorkBounds, CostlyFilesGiveBoundedRecords) {
  const std::string inlineModel = cp932("(Exif)[カメラ名]:") + "ab";
  struct Case {
    const char* what;
    Bytes file;
    std::size_t atts;  // how many attributes the bounds let through
  };
  const Case cases[] = {
      {"65535 entries in one directory", wideDirectory(65535), 0},
      {"65535 capture times in the Exif IFD", wideExifIfd(65535), 0},
      {"a chain of 1000 directories that loops", loopingChain(1000), kMaxDirectories},
      {"255 directories pointing at one Exif IFD of 60000 entries", sharedExifIfd(255), 255},
      {"15000 entries pointing at one text without a zero byte", unterminatedText(15000, 70000), 0},
  };
  for (const Case& c : cases) {
    const Record r = runBytes(c.file);
    ASSERT_TRUE(r.present) << c.what;
    EXPECT_LE(recordBytes(r), kMaxRecordBytes) << c.what;
    if (c.atts != 0) {
      EXPECT_EQ(r.atts.size(), c.atts) << c.what;
    }
  }
}

TEST(WorkBounds, ATextWithoutZeroByteRunsToTheEndOfTheData) {
  const Record r = runBytes(unterminatedText(1, 5000));
  ASSERT_EQ(r.atts.size(), 1u);
  EXPECT_EQ(r.atts[0].name, cp932("(Exif)[カメラ名]:") + std::string(5000, 'x'));
}

TEST(WorkBounds, TextsAreReadWithinTheRequestsBudgetOfTextBytes) {
  Bytes data(3 << 20, 'x');
  data.back() = 0;
  WalkLog log;
  std::size_t textBytesLeft = kMaxTextBytes;
  const Tiff tiff{ByteView{data.data(), data.size()}, &log, &textBytesLeft};
  std::size_t length = 0;
  ASSERT_NE(takeText(tiff, 0, UINT64_MAX, length), nullptr);
  EXPECT_EQ(length, data.size() - 1);
  EXPECT_NE(takeText(tiff, 0, 1000, length), nullptr) << "a text cut by its limit";
  EXPECT_EQ(length, 1000u);
  EXPECT_EQ(takeText(tiff, 0, UINT64_MAX, length), nullptr) << "less than 1 MiB is left of 4";
  EXPECT_EQ(takeText(tiff, data.size() - 1, UINT64_MAX, length), nullptr) << "nothing is left";
}

// Walks IFD0 of `tiff` with `entries` left of the request's budget; the names added, in order.
std::vector<std::string> namesWithin(const Bytes& tiff, std::uint32_t entries) {
  WalkLog log;
  log.entriesLeft = entries;
  std::size_t textBytesLeft = kMaxTextBytes;
  const Tiff view{ByteView{tiff.data(), tiff.size()}, &log, &textBytesLeft};
  AC* ac = acNew();
  walkIfd0(*ac, view, 8, false);
  std::vector<std::string> names;
  for (const Attribute& a : takeRecord(ac).atts) names.push_back(a.name);
  return names;
}

// Every entry looked at counts, in the order of the walk: those of the Exif IFD between the
// pointer to it and the entries after that pointer, and one that lies past the end of the data.
TEST(WorkBounds, TheBudgetOfEntriesEndsTheWalkAtTheSameEntryWhereverItRuns) {
  const std::string model = cp932("(Exif)[カメラ名]:") + "M";
  const std::string iso = cp932("(Exif)[ISO感度]:") + "100";
  const std::string artist = cp932("(Exif)[作者名]:") + "A";
  ExifFixture f;
  f.ifd0Chain = {{text(kModel, "M"), exifPointer(), text(kArtist, "A")}};
  f.exifChain = {{shorts(kIsoSpeed, {100}), shorts(kIsoSpeed, {200})}};
  Bytes tiff = f.tiff();
  // The data ends within the Exif IFD's second entry, which holds its value in its own bytes.
  tiff.resize(f.directoryOffset(1) + 2 + 12 + 6);
  const std::vector<std::pair<std::uint32_t, std::vector<std::string>>> cases = {
      {1, {model}}, {2, {model}}, {3, {model, iso}}, {4, {model, iso}}, {5, {model, iso, artist}},
  };
  for (const auto& [entries, names] : cases)
    EXPECT_EQ(namesWithin(tiff, entries), names) << entries;
}

}  // namespace
}  // namespace exifac::test
