#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "record/request_limits.h"
#include "tests/support/cp932.h"
#include "tests/support/exif_fixture.h"
#include "tests/support/files.h"
#include "tests/support/record.h"
#include "tests/support/tags.h"

namespace exifac::test {
namespace {

class PathMode : public ::testing::Test {
 protected:
  TempFolder folder;
  std::filesystem::path file(const char* name, const Bytes& bytes) {
    const auto p = folder.path() / name;
    writeFile(p, bytes);
    return p;
  }
};

TEST_F(PathMode, SameRecordAsMemoryMode) {
  const Bytes jpeg = modelJpeg();
  const Record fromPath =
      runPath(file("a.jpg", jpeg).string(), static_cast<std::uint32_t>(jpeg.size()));
  EXPECT_TRUE(fromPath.present);
  EXPECT_EQ(fromPath, runBytes(jpeg));
}

TEST_F(PathMode, FilesThatGiveNothing) {
  const Bytes jpeg = modelJpeg();
  const auto size = static_cast<std::uint32_t>(jpeg.size());
  EXPECT_FALSE(runPath((folder.path() / "missing.jpg").string(), size).present);
  EXPECT_FALSE(runPath(folder.path().string(), size).present) << "a directory";
  EXPECT_FALSE(runPath(file("empty.jpg", {}).string(), size).present);
  EXPECT_FALSE(runPath(file("short.jpg", modelJpeg()).string(), 11).present) << "size below 12";
}

TEST_F(PathMode, SizeLargerThanTheFileReadsOnlyTheFile) {
  Bytes jpeg = modelJpeg();
  const auto path = file("a.jpg", jpeg).string();
  EXPECT_EQ(runPath(path, 0xFFFFFFFFu), runBytes(jpeg));
  // Without its EOI the stream's last segment runs past the file: the data ends where it does.
  ExifFixture f;
  f.ifd0Chain[0] = {text(kModel, "ABCDEFGH")};
  jpeg = f.jpeg();
  jpeg.resize(jpeg.size() - 3);
  EXPECT_EQ(runPath(file("cut.jpg", jpeg).string(), 1u << 20).atts.at(0).name,
            cp932("(Exif)[カメラ名]:ABCDEFGH"));
}

// Files whose Exif data, directories or segments lie far beyond the head that a path-mode view
// reads first. Little-endian throughout; the TIFF header follows SOI, the segments before it, the
// APP1 marker and length and "Exif\0\0".

constexpr std::size_t kHead = kHeadBytes;
constexpr std::size_t kWindow = kWindowBytes;

struct RawEntry {
  std::uint16_t tag;
  std::uint16_t type;
  std::uint32_t count;
  std::uint32_t field;
};

// One directory of entries with their value fields as numbers, with no next directory.
Bytes directory(const std::vector<RawEntry>& entries) {
  Bytes out;
  putU16(out, static_cast<std::uint16_t>(entries.size()), false);
  for (const RawEntry& e : entries) putEntry(out, e.tag, e.type, e.count, e.field, false);
  putU32(out, 0, false);
  return out;
}

Bytes bytesOf(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

// The JPEG of `f`, with `bytes` written at `offset` from its TIFF header, zeros filling any gap.
Bytes withBytesAt(const ExifFixture& f, std::uint32_t offset, const Bytes& bytes) {
  Bytes jpeg = f.jpeg();
  const std::size_t at = 12 + f.segmentsBefore.size() + offset;
  if (jpeg.size() < at + bytes.size()) jpeg.resize(at + bytes.size());
  std::copy(bytes.begin(), bytes.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(at));
  return jpeg;
}

// IFD0 pointing to an Exif IFD at `offset` that holds an F-number, its value right behind it.
Bytes exifIfdAt(std::uint32_t offset) {
  ExifFixture f;
  f.ifd0Chain[0] = {rawField(kExifIfdPointer, kLong, 1, offset)};
  Bytes ifd = directory({{kFNumber, kRational, 1, offset + 18}});
  putU32(ifd, 28, false);
  putU32(ifd, 10, false);
  return withBytesAt(f, offset, ifd);
}

// IFD0 with a camera name of `text` stored at `offset`; the file ends right after it.
Bytes modelTextAt(std::uint32_t offset, const std::string& text, std::uint32_t count) {
  ExifFixture f;
  f.ifd0Chain[0] = {rawField(kModel, kAscii, count, offset)};
  return withBytesAt(f, offset, bytesOf(text));
}

// A megabyte of APP0 segments between SOI and the Exif APP1.
Bytes exifBehindAMegabyte() {
  ExifFixture f;
  for (int i = 0; i < 16; ++i) {
    const Bytes app0 = segment(0xE0, Bytes(65533, 0x11));
    f.segmentsBefore.insert(f.segmentsBefore.end(), app0.begin(), app0.end());
  }
  f.ifd0Chain[0] = {text(kModel, "ABC-1")};
  return f.jpeg();
}

// IFD0 chained to a directory at `offset` that holds a camera name in its entry.
Bytes nextDirectoryAt(std::uint32_t offset) {
  ExifFixture f;
  f.ifd0Chain[0] = {text(kArtist, "me")};
  Bytes jpeg = withBytesAt(f, offset, directory({{kModel, kAscii, 3, 0x4241}}));
  patchU32(jpeg, 12 + f.directoryOffset(0) + 2 + 12, offset, false);
  return jpeg;
}

// A user comment whose eight-byte prefix and text start at `offset`.
Bytes userCommentAt(std::uint32_t offset, const std::string& text) {
  ExifFixture f;
  f.ifd0Chain[0] = {exifPointer()};
  f.exifChain = {
      {rawField(kUserComment, kUndefined, static_cast<std::uint32_t>(8 + text.size()), offset)}};
  return withBytesAt(f, offset, bytesOf(std::string("ASCII\0\0\0", 8) + text));
}

TEST_F(PathMode, DataFarBeyondTheHeadGivesTheRecordOfAllTheBytes) {
  const std::string model = cp932("(Exif)[カメラ名]:");
  const std::string fNumber = cp932("(Exif)[絞り値]:F2.8");
  const std::string longText(3000, 'L');
  const struct {
    const char* name;
    Bytes jpeg;
    std::string line;  // a comment line that only the far bytes give
  } cases[] = {
      {"segments before the Exif block", exifBehindAMegabyte(), model + "ABC-1"},
      {"Exif IFD just past the head", exifIfdAt(kHead + 1), fNumber},
      {"Exif IFD across the head's end", exifIfdAt(kHead - 6), fNumber},
      {"Exif IFD across the first window's end", exifIfdAt(kWindow - 6), fNumber},
      {"Exif IFD at 200 KB", exifIfdAt(200000), fNumber},
      {"text at the end of a megabyte", modelTextAt(1 << 20, "FAR-1", 6), model + "FAR-1"},
      {"text across the head's end", modelTextAt(kHead - 2000, longText, 3001), model + longText},
      {"text without a zero to the end of the data", modelTextAt(kHead - 4, "ABCDEFGH", 20),
       model + "ABCDEFGH"},
      {"next directory past the head", nextDirectoryAt(kHead + 40), model + "AB"},
      {"user comment across the head's end", userCommentAt(kHead - 5, "far away"), "\r\nfar away"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Record fromBytes = runBytes(c.jpeg);
    ASSERT_TRUE(fromBytes.present);
    EXPECT_NE(fromBytes.comment.value_or("").find(c.line), std::string::npos);
    const auto size = static_cast<std::uint32_t>(c.jpeg.size());
    EXPECT_EQ(runPath(file("far.jpg", c.jpeg).string(), size), fromBytes);
  }
}

TEST_F(PathMode, FarBytesPastTheHostSizeAreNeverRead) {
  for (const std::uint32_t size : {std::uint32_t{kHead}, std::uint32_t{kHead + 500}, 150000u}) {
    SCOPED_TRACE(size);
    const Bytes jpeg = exifIfdAt(200000);
    const Bytes firstBytes(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(size));
    const Record fromPath = runPath(file("far.jpg", jpeg).string(), size);
    EXPECT_FALSE(fromPath.present);
    EXPECT_EQ(fromPath, runBytes(firstBytes));
  }
}

}  // namespace
}  // namespace exifac::test
