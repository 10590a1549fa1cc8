// Runs a rich file once for every allocation that building its record asks for, refusing that
// one allocation: each run gives a consistent record that differs from the full one exactly as
// the drop rules say, and leaves no block behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "record/ac_record.h"
#include "tests/failing_heap.h"
#include "tests/support/cp932.h"
#include "tests/support/exif_fixture.h"
#include "tests/support/files.h"
#include "tests/support/record.h"
#include "tests/support/tags.h"

namespace exifac::test {
namespace {

// Every field; the author, a shutter speed and the user comment (of more than 255 bytes) outgrow
// the stack label buffer.
Bytes richFile(std::size_t userCommentLength) {
  Bytes userComment(8 + userCommentLength, 'c');
  std::memcpy(userComment.data(), "ASCII\0\0\0", 8);
  ExifFixture f;
  f.ifd0Chain = {{text(kModel, "Camera-1"), text(kArtist, std::string(300, 'a')), exifPointer()}};
  f.exifChain = {{rational(kExposureTime, 10, 1250), rational(kFNumber, 28, 10),
                  shorts(kIsoSpeed, {200}), text(kDateTimeOriginal, "2014:12:30 01:02:18"),
                  srational(kShutterSpeed, 697, 100), srational(kShutterSpeed, -700, 1),
                  rational(kAperture, 3, 1), rational(kFocalLength, 500, 10),
                  bytesAt(kUserComment, kUndefined, static_cast<std::uint32_t>(userComment.size()),
                          userComment)}};
  return f.jpeg();
}

std::vector<std::string> lines(const Record& r) {
  std::vector<std::string> out;
  const std::string comment = r.comment.value_or("");
  for (std::size_t start = 0; start < comment.size();) {
    const std::size_t end = std::min(comment.find("\r\n", start), comment.size());
    out.push_back(comment.substr(start, end - start));
    start = end + 2;
  }
  return out;
}

template <typename T>
std::vector<T> without(std::vector<T> items, std::size_t i, std::size_t n = 1) {
  items.erase(items.begin() + static_cast<std::ptrdiff_t>(i),
              items.begin() + static_cast<std::ptrdiff_t>(i + n));
  return items;
}

// How a record differs from the full one by a single dropped addition.
enum class Drop { Attribute, CategoryPath, Line, AttributeAndItsLine, UserCommentLines };
using Outcome = std::pair<Drop, std::size_t>;

std::ostream& operator<<(std::ostream& out, Drop drop) {
  const char* const names[] = {"attribute", "category path", "line", "attribute and its line",
                               "user comment lines"};
  return out << names[static_cast<int>(drop)];
}

bool classify(const Record& full, const Record& r, Outcome& outcome) {
  const std::vector<std::string> fullLines = lines(full), rLines = lines(r);
  const std::size_t atts = full.atts.size(), lineCount = fullLines.size();
  for (std::size_t i = 0; i < atts; ++i) {
    std::vector<Attribute> noPath = full.atts;
    noPath[i].catPath.reset();
    if (r.atts == noPath && rLines == fullLines) outcome = {Drop::CategoryPath, i};
    if (r.atts != without(full.atts, i)) continue;
    if (rLines == fullLines) outcome = {Drop::Attribute, i};
    for (std::size_t j = 0; j < lineCount; ++j) {
      if (fullLines[j] == full.atts[i].name && rLines == without(fullLines, j))
        outcome = {Drop::AttributeAndItsLine, i};
    }
  }
  for (std::size_t j = 0; j < lineCount && r.atts == full.atts; ++j) {
    if (rLines == without(fullLines, j)) outcome = {Drop::Line, j};
    if (fullLines[j] == cp932("(Exif)[コメント]:") && j + 1 < lineCount &&
        rLines == without(fullLines, j, 2))
      outcome = {Drop::UserCommentLines, j};
  }
  return outcome.second != SIZE_MAX;
}

// The record as a host sees it, after checking the layout's invariants; releases it.
Record takeChecked(AC* ac) {
  if (ac != nullptr) {
    EXPECT_EQ(ac->atts == nullptr, ac->attNum == 0);
    EXPECT_LE(ac->attNum, ac->attCapacity);
    for (std::uint32_t i = 0; i < ac->attNum; ++i) {
      EXPECT_GT(std::strlen(ac->atts[i].name), 0u);
      EXPECT_TRUE(ac->atts[i].catPath == nullptr || ac->atts[i].catPath[0] != '\0');
    }
    if (ac->comment != nullptr) {
      EXPECT_EQ(std::strlen(ac->comment), ac->commentLength);
      EXPECT_LT(ac->commentLength, ac->commentCapacity);
    }
  }
  return takeRecord(ac);
}

Record build(const Bytes& file) {
  PIState state{};
  state.flags = PI_FLAG_SIZE;
  state.size = static_cast<std::uint32_t>(file.size());
  state.data = file.data();
  return takeChecked(acGetAC(&state, nullptr));
}

Record buildFromPath(const std::filesystem::path& path, std::size_t size) {
  const std::string name = path.string();
  PIState state{};
  state.flags = PI_FLAG_SIZE | PI_FLAG_PATH;
  state.size = static_cast<std::uint32_t>(size);
  state.path = name.c_str();
  return takeChecked(acGetAC(&state, nullptr));
}

struct Refusals {
  std::set<Outcome> drops;
  std::size_t whole = 0;    // runs that lost nothing
  std::size_t records = 0;  // runs whose record itself was refused
};

// Builds the record once for every allocation that building asks for, refusing that one, and
// checks each result.
Refusals refuseEachAllocation(const std::function<Record()>& build, const Record& full) {
  Refusals seen;
  for (std::size_t k = 1;; ++k) {
    refuseAllocation(k);
    const Record r = build();
    EXPECT_EQ(blocksHeld(), 0u) << "allocation " << k;
    if (!refusalReached()) {
      EXPECT_EQ(r, full) << "allocation " << k;
      return seen;
    }
    Outcome outcome{Drop::Attribute, SIZE_MAX};
    if (!r.present) {
      ++seen.records;
    } else if (r == full) {
      ++seen.whole;
    } else if (classify(full, r, outcome)) {
      seen.drops.insert(outcome);
    } else {
      ADD_FAILURE() << "allocation " << k << ": " << r;
    }
  }
}

TEST(MemoryExhaustion, EachRefusedAllocationDropsOneAdditionAndLeaksNothing) {
  const Bytes file = richFile(300);
  refuseAllocation(0);
  const Record full = build(file);
  ASSERT_EQ(blocksHeld(), 0u);
  ASSERT_EQ(full.atts.size(), 15u) << full;

  const Refusals refusals = refuseEachAllocation([&] { return build(file); }, full);
  EXPECT_EQ(refusals.records, 1u) << "the record, asked for first";
  EXPECT_EQ(refusals.whole, 0u) << "every allocation is for something";
  // The record's own room holds the usual record; what asks for memory here is the comment that
  // outgrows it and the working texts of 256 bytes or more: the author and the user comment.
  const std::vector<std::string> fullLines = lines(full);
  std::set<Outcome> required{{Drop::UserCommentLines, fullLines.size() - 2}};
  for (std::size_t i = 0; i < full.atts.size(); ++i) {
    if (full.atts[i].name.size() >= 256) required.insert({Drop::AttributeAndItsLine, i});
  }
  for (const Outcome& o : required)
    EXPECT_EQ(refusals.drops.count(o), 1u) << o.first << " " << o.second;
  EXPECT_TRUE(std::any_of(refusals.drops.begin(), refusals.drops.end(), [](const Outcome& o) {
    return o.first == Drop::Line;
  })) << "a comment that outgrows its room";
}

// The record itself, each of its allocations refused in turn: an entry array that outgrows its
// room, a text or a category path that needs a new block, a comment that moves out.
TEST(MemoryExhaustion, ARecordThatOutgrowsItsRoomDropsOnlyTheAddition) {
  const std::string longText(3000, 'n');
  const std::string fillsTheRoom(1000, 'f');  // fits a block's room, which a path then outgrows
  struct Case {
    const char* what;
    std::function<void(AC&)> before;   // additions that find memory
    std::function<void(AC&)> refused;  // the addition whose allocation is refused
    std::function<void(const AC&)> check;
  };
  const Case cases[] = {
      {"a name that needs a block", [](AC&) {},
       [&](AC& ac) { acAddAtt(ac, longText.c_str(), "Exif\\p"); },
       [](const AC& ac) {
         EXPECT_EQ(ac.attNum, 0u);
         EXPECT_EQ(ac.atts, nullptr);
       }},
      {"a path that needs a block", [](AC& ac) { acAddAtt(ac, "first", "p"); },
       [&](AC& ac) { acAddAtt(ac, fillsTheRoom.c_str(), longText.c_str()); },
       [&](const AC& ac) {
         ASSERT_EQ(ac.attNum, 2u);
         EXPECT_EQ(ac.atts[1].name, fillsTheRoom);
         EXPECT_EQ(ac.atts[1].catPath, nullptr);
       }},
      {"a seventeenth entry",
       [](AC& ac) {
         for (int i = 0; i < 16; ++i) acAddAtt(ac, std::to_string(i).c_str(), "p");
       },
       [](AC& ac) { acAddAtt(ac, "16", "p"); },
       [](const AC& ac) {
         ASSERT_EQ(ac.attNum, 16u);
         EXPECT_STREQ(ac.atts[15].name, "15");
       }},
      {"a comment that moves out", [](AC& ac) { acAppendComment(ac, "first"); },
       [&](AC& ac) { acAppendComment(ac, fillsTheRoom.c_str()); },
       [](const AC& ac) { EXPECT_STREQ(ac.comment, "first"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    refuseAllocation(0);
    AC* ac = acNew();
    c.before(*ac);
    acFree(ac);
    const std::size_t asked = allocationsAsked();
    refuseAllocation(asked + 1);
    ac = acNew();
    c.before(*ac);
    c.refused(*ac);
    EXPECT_TRUE(refusalReached());
    c.check(*ac);
    acAddAtt(*ac, "after", "p");
    acAppendComment(*ac, "after");
    EXPECT_STREQ(ac->atts[ac->attNum - 1].name, "after") << "memory is there again";
    acFree(ac);
    EXPECT_EQ(blocksHeld(), 0u);
  }
}

// Path mode with a user comment that runs past the head that it reads first: a refused record,
// or on POSIX a refused head or window, gives nothing; any other refusal drops what it was for.
TEST(MemoryExhaustion, PathModeReadingPastItsHeadLeaksNothing) {
  const Bytes file = richFile(20000);
  TempFolder folder;
  const std::filesystem::path path = folder.path() / "rich.jpg";
  writeFile(path, file);
  refuseAllocation(0);
  const Record full = buildFromPath(path, file.size());
  ASSERT_EQ(full, build(file));

  const Refusals refusals =
      refuseEachAllocation([&] { return buildFromPath(path, file.size()); }, full);
  // The record; on POSIX also the head and the windows, doubling, that the comment runs into.
  EXPECT_GE(refusals.records, 1u);
  EXPECT_LE(refusals.records, 4u);
  EXPECT_FALSE(refusals.drops.empty());
}

}  // namespace
}  // namespace exifac::test
