/*
 * Checks how the directory walk turns a JPEG's Exif block into attributes: which directories it
 * follows, in what order, and where it stops. The parameterized tests build a file with
 * ExifFixture in the byte order under test, run it through runBytes and compare the names of the
 * resulting attributes with the expected list. Links that the fixture would not lay out itself,
 * such as loops and wrapping offsets, are given as raw fields or patched into the finished bytes.
 * The last test drives WalkLog directly, without a file.
 */
#include "exif/ifd_walk.h"
#include "exif/walk_budget.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/byte_orders.h"
#include "tests/support/cp932.h"
#include "tests/support/exif_fixture.h"
#include "tests/support/record.h"
#include "tests/support/tags.h"

namespace exifac::test {
namespace {

// Keeps the stored order and any repeats, so comparing the list also checks the order of the walk
// and that nothing is handled twice by mistake.
std::vector<std::string> names(const Record& r) {
  std::vector<std::string> out;
  for (const Attribute& a : r.atts) out.push_back(a.name);
  return out;
}

// Only the label is converted to CP932; `v` is appended as it stands, so the tests pass plain
// ASCII values.
std::string model(const std::string& v) {
  return cp932("(Exif)[カメラ名]:") + v;
}
std::string artist(const std::string& v) {
  return cp932("(Exif)[作者名]:") + v;
}

class IfdWalk : public ::testing::TestWithParam<bool> {
 protected:
  ExifFixture fixture() const {
    ExifFixture f;
    f.bigEndian = GetParam();
    return f;
  }
};

TEST_P(IfdWalk, ChainsAndOrder) {
  struct Case {
    const char* what;
    std::vector<FixtureIfd> ifd0Chain;
    std::vector<FixtureIfd> exifChain;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"entries in stored order around the Exif IFD pointer",
       {{text(kArtist, "first"), exifPointer(), text(kModel, "second")}},
       {{text(kUnknown, "x")}},
       {artist("first"), model("second")}},
      {"a Model in IFD1 is handled like one in IFD0",
       {{text(kArtist, "zero")}, {text(kModel, "one")}},
       {},
       {artist("zero"), model("one")}},
      {"an empty IFD0 still leads to IFD1", {{}, {text(kModel, "one")}}, {}, {model("one")}},
      {"a tag met twice is handled twice",
       {{text(kModel, "a"), text(kModel, "b")}, {text(kModel, "c")}},
       {},
       {model("a"), model("b"), model("c")}},
      {"tags not in the tables are passed over",
       {{text(kUnknown, "u"), text(kModel, "m")}},
       {},
       {model("m")}},
      {"IFD0 tags in the Exif IFD are passed over", {{exifPointer()}}, {{text(kModel, "m")}}, {}},
  };
  for (const Case& c : cases) {
    ExifFixture f = fixture();
    f.ifd0Chain = c.ifd0Chain;
    f.exifChain = c.exifChain;
    const Record r = runBytes(f.jpeg());
    // A case that expects no names expects no record at all, not an empty one.
    EXPECT_EQ(r.present, !c.names.empty()) << c.what;
    EXPECT_EQ(names(r), c.names) << c.what;
  }
}

TEST_P(IfdWalk, NoDirectoryOrNoHandledFieldGivesNothing) {
  ExifFixture none = fixture();
  // A new fixture already has a directory in its chain, so it has to be removed to get a file with
  // none.
  none.ifd0Chain.clear();
  EXPECT_FALSE(runBytes(none.jpeg()).present);
  ExifFixture unknown = fixture();
  unknown.ifd0Chain = {{text(kUnknown, "u"), exifPointer()}};
  unknown.exifChain = {{shorts(0x9999, {1})}};
  EXPECT_FALSE(runBytes(unknown.jpeg()).present);
}

TEST_P(IfdWalk, DirectoriesMetAgainAreNotWalkedAgain) {
  // IFD1 leads back to IFD0; IFD0's Exif IFD pointer leads to IFD0 itself.
  ExifFixture f = fixture();
  f.ifd0Chain = {
      {text(kModel, "zero"), rawField(kExifIfdPointer, kLong, 1, 8), text(kArtist, "after")},
      {text(kModel, "one")}};
  Bytes tiff = f.tiff();
  // Skips IFD1's 2-byte entry count and its single 12-byte entry to reach its next-IFD offset, and
  // sets that to 8, where IFD0 lies.
  patchU32(tiff, f.directoryOffset(1) + 2 + 12, 8, GetParam());
  const Bytes payload = exifPayload(tiff);
  EXPECT_EQ(names(runBytes(jpegWithApp1(payload))),
            (std::vector<std::string>{model("zero"), artist("after"), model("one")}));
}

TEST_P(IfdWalk, DirectoriesReachingPastTheDataEndTheirChain) {
  ExifFixture f = fixture();
  f.ifd0Chain = {
      {bytesAt(kModel, kAscii, 3, {'A', 'B', 0}), text(kUnknown, "u"), text(kUnknown, "v")}};
  Bytes jpeg = f.jpeg();
  // SOI, APP1 marker and length, "Exif\0\0": the TIFF header starts at 12; IFD0 at 8 from it.
  jpeg.resize(12 + 8 + 2 + 12 + 5);
  // The count still promises three entries, but the 39 bytes left hold one whole entry and 5 bytes
  // of the next. Model survives because its 3-byte value is stored inside its entry.
  EXPECT_EQ(names(runBytes(jpeg)), std::vector<std::string>{model("AB")});

  struct Case {
    const char* what;
    std::uint32_t field;
  };
  // A bad pointer ends only the Exif chain: Artist, stored after the pointer in IFD0, must still
  // be read.
  for (const Case& c : {Case{"Exif IFD far outside", 0xFFFFFFF0u}, Case{"just past", 100000}}) {
    ExifFixture g = fixture();
    g.ifd0Chain = {
        {text(kModel, "m"), rawField(kExifIfdPointer, kLong, 1, c.field), text(kArtist, "a")}};
    EXPECT_EQ(names(runBytes(g.jpeg())), (std::vector<std::string>{model("m"), artist("a")}))
        << c.what;
  }
}

// A directory in an APP0 segment before the Exif block, and the offset from the TIFF header that
// reaches it only around the top of a 32-bit address space: tiff + offset wraps to it there.
struct WrapDecoy {
  Bytes segment;
  std::uint32_t offset;
};

WrapDecoy decoyBehindTheHeader(bool bigEndian) {
  ExifFixture decoy;
  decoy.bigEndian = bigEndian;
  // Model would show if the decoy were walked as IFD0 or IFD1, the ISO speed if it were walked as
  // the Exif IFD. Both values fit inside their entries, so they need no offsets, which would be
  // measured from the wrong header.
  decoy.ifd0Chain = {{bytesAt(kModel, kAscii, 4, {'B', 'A', 'D', 0}), shorts(kIsoSpeed, {100})}};
  // For a structure of 38 bytes, the directory would start 30 + 10 = 40 bytes before the real
  // header, and 0 - 40 gives the offset 0xFFFFFFD8.
  const Bytes decoyTiff = decoy.tiff();
  // The decoy's directory lies 8 bytes into its TIFF structure; after the structure come the APP1
  // marker and length and "Exif\0\0", 10 bytes, before the real header.
  return {segment(0xE0, decoyTiff), 0u - static_cast<std::uint32_t>(decoyTiff.size() - 8 + 10)};
}

TEST_P(IfdWalk, OffsetsWrappingAroundTheAddressSpaceReachNothing) {
  const WrapDecoy decoy = decoyBehindTheHeader(GetParam());
  // The field to overwrite once the file is built. The Exif pointer case needs no patch, as its
  // entry already carries the decoy's offset.
  enum class Patch { None, Ifd0Offset, NextIfdOffset };
  struct Case {
    const char* what;
    FixtureIfd ifd0;
    Patch patch;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"IFD0 offset", {text(kModel, "m")}, Patch::Ifd0Offset, {}},
      {"Exif IFD pointer",
       {text(kModel, "m"), rawField(kExifIfdPointer, kLong, 1, decoy.offset), text(kArtist, "a")},
       Patch::None,
       {model("m"), artist("a")}},
      {"next-IFD offset", {text(kModel, "m")}, Patch::NextIfdOffset, {model("m")}},
  };
  for (const Case& c : cases) {
    ExifFixture f = fixture();
    f.ifd0Chain = {c.ifd0};
    f.segmentsBefore = decoy.segment;
    Bytes jpeg = f.jpeg();
    // SOI, the decoy segment, APP1 marker and length, "Exif\0\0".
    const std::size_t header = 2 + decoy.segment.size() + 10;
    if (c.patch == Patch::Ifd0Offset) patchU32(jpeg, header + 4, decoy.offset, GetParam());
    if (c.patch == Patch::NextIfdOffset) {
      // With one entry and IFD0 at 8, this is 8 + 2 + 12 = 22 bytes after the TIFF header.
      patchU32(jpeg, header + f.directoryOffset(0) + 2 + 12 * c.ifd0.size(), decoy.offset,
               GetParam());
    }
    const Record r = runBytes(jpeg);
    EXPECT_EQ(r.present, !c.names.empty()) << c.what;
    EXPECT_EQ(names(r), c.names) << c.what;
  }
}

// The limit spans the directories of a walk: a 16-bit count allows one IFD at most 65535 entries,
// so entry 65536 has to be the first of IFD1.
TEST_P(IfdWalk, AtMost65536EntriesAreRead) {
  for (const bool modelIsLast : {true, false}) {
    ExifFixture f = fixture();
    f.ifd0Chain = {FixtureIfd(65535, shorts(kUnknown, {1})),
                   {bytesAt(kModel, kAscii, 2, {'M', 0})}};
    // One more unknown entry ahead of Model makes it number 65537.
    if (!modelIsLast) f.ifd0Chain[1].insert(f.ifd0Chain[1].begin(), shorts(kUnknown, {1}));
    EXPECT_EQ(runBytes(f.jpeg()).present, modelIsLast)
        << "Model as entry 65536 is read, as 65537 not";
  }
}

EXIFAC_FOR_BOTH_BYTE_ORDERS(IfdWalk);

TEST(WalkLog, EachDirectoryOnceAndAtMostTheLimit) {
  WalkLog log;
  EXPECT_TRUE(log.enter(8));
  EXPECT_FALSE(log.enter(8));
  // The offsets 14, 20 and so on are all new, and with 8 they fill the log exactly. The repeated 8
  // must not have used up a place.
  for (std::uint32_t k = 1; k < kMaxDirectories; ++k) EXPECT_TRUE(log.enter(8 + 6 * k));
  // Offset 1 has not been met before, so only the limit can refuse it.
  EXPECT_FALSE(log.enter(1));
}

}  // namespace
}  // namespace exifac::test
