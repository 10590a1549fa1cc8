#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/cp932.h"
#include "tests/support/exif_fixture.h"
#include "tests/support/files.h"
#include "tests/support/record.h"

namespace exifac::test {
namespace {

Bytes modelJpeg() {
  ExifFixture f;
  f.ifd0Chain[0] = {text(272, "ABC-1")};
  return f.jpeg();
}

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
  f.ifd0Chain[0] = {text(272, "ABCDEFGH")};
  jpeg = f.jpeg();
  jpeg.resize(jpeg.size() - 3);
  EXPECT_EQ(runPath(file("cut.jpg", jpeg).string(), 1u << 20).atts.at(0).name,
            cp932("(Exif)[カメラ名]:ABCDEFGH"));
}

}  // namespace
}  // namespace exifac::test
