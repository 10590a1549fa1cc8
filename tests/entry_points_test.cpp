/*
 * Calls the exported functions as a host would, with a PIState filled by hand, and checks the
 * constants, the structure's layout and which requests give a record. The request cases follow the
 * order of checks in buildAC: size flag and minimum size first, then data, then the path.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "exifac.h"
#include "tests/support/cp932.h"
#include "tests/support/exif_fixture.h"
#include "tests/support/record.h"

namespace exifac::test {
namespace {

// The version is the build's project version; the literal here makes a change of it deliberate.
TEST(EntryPoints, ConstantsOfTheLibrary) {
  EXPECT_EQ(acGetRequireOfPIState(), 35u);
  EXPECT_STREQ(acGetVersion(), "0.0.0.4");
  EXPECT_EQ(acGetSummary(), cp932("EXIFから属性とコメントを生成する。"));
  // In code page 932 the four letters take one byte each and the 15 Japanese characters two, so 4
  // + 30 = 34.
  EXPECT_EQ(std::string(acGetSummary()).size(), 34u);
  // These compare addresses, not characters: repeated calls must return the same pointer.
  EXPECT_EQ(acGetSummary(), acGetSummary());
  EXPECT_EQ(acGetVersion(), acGetVersion());
}

// Wider pointers shift the offsets after path, so other targets skip the check. From hostData to
// data lie 32 bytes.
TEST(EntryPoints, PIStateHasTheHostLayoutOn32BitTargets) {
  if (sizeof(void*) != 4) GTEST_SKIP() << "the layout is fixed for 32-bit hosts only";
  EXPECT_EQ(offsetof(PIState, flags), 0u);
  EXPECT_EQ(offsetof(PIState, path), 4u);
  EXPECT_EQ(offsetof(PIState, size), 8u);
  EXPECT_EQ(offsetof(PIState, hostData), 12u);
  EXPECT_EQ(offsetof(PIState, data), 44u);
}

TEST(EntryPoints, RequestTests) {
  const Bytes jpeg = modelJpeg();
  struct Case {
    const char* what;
    std::uint32_t flags;
    std::uint32_t size;
    const char* path;
    bool present;
  };
  // Every case carries valid data, so the two refusals come from the size flag or the size alone,
  // 11 being one below the smallest accepted. The last case names a file that does not exist and
  // still succeeds, which shows that the path is not opened when data is given.
  const Case cases[] = {
      {"size and data", PI_FLAG_SIZE, static_cast<std::uint32_t>(jpeg.size()), nullptr, true},
      {"size flag clear", PI_FLAG_PATH, static_cast<std::uint32_t>(jpeg.size()), nullptr, false},
      {"size below 12", PI_FLAG_SIZE, 11, nullptr, false},
      {"data wins over a path", PI_FLAG_SIZE | PI_FLAG_PATH,
       static_cast<std::uint32_t>(jpeg.size()), "/nonexistent/file.jpg", true},
  };
  for (const Case& c : cases) {
    PIState state{};
    state.flags = c.flags;
    state.size = c.size;
    state.path = c.path;
    state.data = jpeg.data();
    EXPECT_EQ(takeRecord(acGetAC(&state, nullptr)).present, c.present) << c.what;
  }
}

// The size passes and data is null, so the missing path flag alone decides; a path that is set
// without its flag is not used.
TEST(EntryPoints, NoDataAndNoPathFlagGivesNothing) {
  PIState state{};
  state.flags = PI_FLAG_SIZE;
  state.size = 100;
  state.path = "whatever.jpg";
  EXPECT_EQ(acGetAC(&state, nullptr), nullptr);
}

// A host may hand back whatever acGetAC returned, null for a file without Exif included.
TEST(EntryPoints, ReleasingNullDoesNothing) {
  const Bytes notAJpeg(100, 'x');
  PIState state{};
  state.flags = PI_FLAG_SIZE;
  state.size = static_cast<std::uint32_t>(notAJpeg.size());
  state.data = notAJpeg.data();
  AC* const nothing = acGetAC(&state, nullptr);
  ASSERT_EQ(nothing, nullptr);
  acReleaseAC(nothing);
}

// Passes a pointer to an unrelated int and then null; the two records must be equal.
TEST(EntryPoints, SecondArgumentIsIgnored) {
  const Bytes jpeg = modelJpeg();
  PIState state{};
  state.flags = PI_FLAG_SIZE;
  state.size = static_cast<std::uint32_t>(jpeg.size());
  state.data = jpeg.data();
  int anything = 7;
  EXPECT_EQ(takeRecord(acGetAC(&state, &anything)), takeRecord(acGetAC(&state, nullptr)));
}

}  // namespace
}  // namespace exifac::test
