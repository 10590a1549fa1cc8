#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/file_view.h"
#include "tests/support/exif_fixture.h"
#include "tests/support/files.h"
#include "tests/support/record.h"
#include "tests/support/tags.h"

namespace exifac::test {
namespace {

HANDLE openFile(const std::string& path, DWORD access, DWORD share, DWORD disposition) {
  return ::CreateFileA(path.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

class PathModeWin32 : public ::testing::Test {
 protected:
  TempFolder folder;
  std::string file(const char* name, const Bytes& bytes) {
    const auto p = folder.path() / name;
    writeFile(p, bytes);
    return p.string();
  }
};

TEST_F(PathModeWin32, OtherHandlesOnTheFile) {
  const Bytes jpeg = modelJpeg();
  const std::string path = file("a.jpg", jpeg);
  const auto size = static_cast<std::uint32_t>(jpeg.size());
  struct Case {
    const char* what;
    DWORD access;
    DWORD share;
    bool present;
  };
  const Case cases[] = {
      {"writer sharing nothing", GENERIC_WRITE, 0, false},
      {"writer sharing reads", GENERIC_WRITE, FILE_SHARE_READ, false},
      {"writer sharing reads and writes", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, false},
      {"reader sharing nothing", GENERIC_READ, 0, false},
      {"reader sharing reads", GENERIC_READ, FILE_SHARE_READ, true},
  };
  for (const Case& c : cases) {
    const HANDLE other = openFile(path, c.access, c.share, OPEN_EXISTING);
    ASSERT_NE(other, INVALID_HANDLE_VALUE) << c.what;
    EXPECT_EQ(runPath(path, size).present, c.present) << c.what;
    ::CloseHandle(other);
  }
  EXPECT_TRUE(runPath(path, size).present) << "once the other handles are gone";
}

// Opened alone for writing and cut to nothing: a handle left open refuses the first, a mapping or
// a view left behind the second.
TEST_F(PathModeWin32, FileCanBeRewrittenAtOnceAfterEveryCall) {
  ExifFixture unhandled;
  unhandled.ifd0Chain[0] = {text(kUnknown, "u")};
  const Bytes jpeg = modelJpeg();
  const auto size = static_cast<std::uint32_t>(jpeg.size());
  struct Case {
    const char* name;
    Bytes bytes;
    std::uint32_t size;
    bool present;
  };
  const Case cases[] = {
      {"record.jpg", jpeg, size, true},
      {"size-beyond-the-file.jpg", jpeg, 0xFFFFFFFFu, true},
      {"not-a-jpeg.jpg", Bytes(100, 'x'), 100, false},
      {"no-handled-field.jpg", unhandled.jpeg(), size, false},
      {"empty.jpg", {}, 100, false},
  };
  for (const Case& c : cases) {
    const std::string path = file(c.name, c.bytes);
    EXPECT_EQ(runPath(path, c.size).present, c.present) << c.name;
    const HANDLE writer = openFile(path, GENERIC_WRITE, 0, TRUNCATE_EXISTING);
    EXPECT_NE(writer, INVALID_HANDLE_VALUE) << c.name << ": error " << ::GetLastError();
    ::CloseHandle(writer);
  }
}

// The address range that the view of a path-mode request takes, as the system reports it.
void measureView(ByteView bytes, void* regionBytes) {
  MEMORY_BASIC_INFORMATION region{};
  ASSERT_NE(::VirtualQuery(bytes.data, &region, sizeof region), 0u);
  *static_cast<SIZE_T*>(regionBytes) = region.RegionSize;
}

// A file far longer than the host's `size` (3 GiB, sparse) is mapped only as far as `size`: a
// 32-bit host, whose largest free range of addresses is smaller, still gets its record.
TEST_F(PathModeWin32, TheViewHoldsOnlyWhatTheRequestMayRead) {
  const Bytes jpeg = modelJpeg();
  const std::string path = file("long.jpg", jpeg);
  const HANDLE writer = openFile(path, GENERIC_WRITE, 0, OPEN_EXISTING);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  DWORD unused = 0;  // sparse where the file system has sparse files, so that it takes no disk
  ::DeviceIoControl(writer, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &unused, nullptr);
  LARGE_INTEGER length;
  length.QuadPart = LONGLONG{3} << 30;
  EXPECT_TRUE(::SetFilePointerEx(writer, length, nullptr, FILE_BEGIN) && ::SetEndOfFile(writer));
  ::CloseHandle(writer);
  const auto size = static_cast<std::uint32_t>(jpeg.size());
  struct Case {
    std::uint32_t size;
    SIZE_T mostBytes;
  };
  const Case cases[] = {{size, 65536}, {1 << 20, (1 << 20) + 65536}};
  for (const Case& c : cases) {
    SIZE_T regionBytes = 0;
    EXPECT_TRUE(useFileView(path.c_str(), c.size, measureView, &regionBytes));
    EXPECT_GE(regionBytes, c.size);
    EXPECT_LE(regionBytes, c.mostBytes);
  }
  EXPECT_EQ(runPath(path, size), runBytes(jpeg));
}

}  // namespace
}  // namespace exifac::test
