/*
 * Fills a fresh record for each test through acAddAtt and acAppendComment, then reads it back
 * through its fields or the acGet functions. Together the tests pin down what an addition copies,
 * what it drops without a trace, and that order and content survive when the record outgrows its
 * first allocation.
 */
#include "record/ac_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "record/heap.h"

namespace exifac {
namespace {

struct RecordFixture : ::testing::Test {
  AC* ac = acNew();
  ~RecordFixture() override { acFree(ac); }
};

// An empty name returns before atts is set, so the array pointer stays null as in a new record.
TEST_F(RecordFixture, EmptyNameAddsNothingWhateverThePath) {
  acAddAtt(*ac, "", "Exif\\x");
  acAddAtt(*ac, "", nullptr);
  EXPECT_EQ(ac->attNum, 0u);
  EXPECT_EQ(ac->atts, nullptr);
}

TEST_F(RecordFixture, NullOrEmptyPathGivesEntryWithoutPath) {
  acAddAtt(*ac, "a", nullptr);
  acAddAtt(*ac, "b", "");
  ASSERT_EQ(ac->attNum, 2u);
  EXPECT_EQ(ac->atts[0].catPath, nullptr);
  EXPECT_EQ(ac->atts[1].catPath, nullptr);
  EXPECT_EQ(acGetCatPath(ac, 1), nullptr);
}

TEST_F(RecordFixture, EntriesAreCopiesInOrderWithDuplicatesKept) {
  char name[] = "name";
  char path[] = "Exif\\path";
  acAddAtt(*ac, name, path);
  // Both replacements are as long as the texts they overwrite, so they fit the arrays; the first
  // entry must not change with them.
  std::strcpy(name, "XXXX");
  std::strcpy(path, "changed!!");
  acAddAtt(*ac, "name", "Exif\\path");
  ASSERT_EQ(acGetAttNum(ac), 2u);
  for (std::uint32_t i = 0; i < 2; ++i) {
    EXPECT_STREQ(acGetAttName(ac, i), "name");
    EXPECT_STREQ(acGetCatPath(ac, i), "Exif\\path");
  }
  // Equal names are stored twice, each in its own bytes, rather than shared.
  EXPECT_NE(acGetAttName(ac, 0), acGetAttName(ac, 1));
}

TEST_F(RecordFixture, LinesJoinWithCrLfAndEmptyLinesVanish) {
  acAppendComment(*ac, nullptr);
  acAppendComment(*ac, "");
  // A dropped line must leave comment null, since that null is what spares the first real line a
  // leading CR LF.
  EXPECT_EQ(ac->comment, nullptr);
  acAppendComment(*ac, "first");
  EXPECT_STREQ(acGetComment(ac), "first");
  acAppendComment(*ac, "");
  acAppendComment(*ac, "second");
  acAppendComment(*ac, nullptr);
  acAppendComment(*ac, "third");
  EXPECT_STREQ(acGetComment(ac), "first\r\nsecond\r\nthird");
}

// A text given with its length is copied to that length and ends there, whatever follows it.
TEST_F(RecordFixture, ATextGivenWithItsLengthEndsThere) {
  acAddAtt(*ac, "name and more", 4, "Exif\\p");
  acAppendComment(*ac, "line and more", 4);
  acAppendComment(*ac, "next!", 4);
  ASSERT_EQ(acGetAttNum(ac), 1u);
  EXPECT_STREQ(acGetAttName(ac, 0), "name");
  EXPECT_STREQ(acGetCatPath(ac, 0), "Exif\\p");
  EXPECT_STREQ(acGetComment(ac), "line\r\nnext");
}

// Growth is the point here: the entries double from 16 to 1024 and the comment from 640 to 81920
// bytes, with the texts spread over many blocks. The total stays under 170,000 bytes, well within
// kMaxRecordBytes, so no addition may be dropped.
TEST_F(RecordFixture, ManyAdditionsKeepEveryTextInOrder) {
  std::string expected;
  for (int i = 0; i < 1000; ++i) {
    const std::string text = std::to_string(i) + std::string(static_cast<std::size_t>(i % 97), 'x');
    acAddAtt(*ac, text.c_str(), i % 3 == 0 ? nullptr : text.c_str());
    acAppendComment(*ac, text.c_str());
    expected += (i == 0 ? "" : "\r\n") + text;
  }
  ASSERT_EQ(acGetAttNum(ac), 1000u);
  for (std::uint32_t i = 0; i < 1000; ++i) {
    const std::string text = std::to_string(i) + std::string(i % 97, 'x');
    EXPECT_EQ(acGetAttName(ac, i), text);
    if (i % 3 == 0) {
      EXPECT_EQ(acGetCatPath(ac, i), nullptr);
    } else {
      EXPECT_EQ(acGetCatPath(ac, i), text);
    }
  }
  EXPECT_EQ(acGetComment(ac), expected);
}

}  // namespace
}  // namespace exifac
