#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "thumbnail/image.h"

namespace thumbnail {
namespace {

// An image whose pixel at (x, y) holds the grey level `levels[y][x]`.
Image grey(const std::vector<std::vector<std::uint8_t>>& levels) {
  Image image{
      static_cast<std::uint32_t>(levels[0].size()), static_cast<std::uint32_t>(levels.size()), {}};
  for (const auto& row : levels) {
    for (const std::uint8_t level : row) image.rgb.insert(image.rgb.end(), {level, level, level});
  }
  return image;
}

std::vector<std::vector<std::uint8_t>> levelsOf(const Image& image) {
  std::vector<std::vector<std::uint8_t>> levels(image.height);
  for (std::size_t y = 0; y < image.height; ++y) {
    for (std::size_t x = 0; x < image.width; ++x) {
      levels[y].push_back(image.rgb[(y * image.width + x) * 3]);
    }
  }
  return levels;
}

TEST(Image, EachPixelIsTheMeanOfTheAreaItCovers) {
  const struct {
    const char* what;
    std::vector<std::vector<std::uint8_t>> from;
    std::uint32_t longSide;
    std::vector<std::vector<std::uint8_t>> to;
  } cases[] = {
      {"halved", {{0, 100, 200, 40}, {20, 80, 0, 0}}, 2, {{50, 60}}},
      // Three pixels to two: the middle one counts half to each.
      {"three to two", {{0, 90, 180}}, 2, {{30, 150}}},
      {"a column keeps one pixel across", {{10}, {20}, {30}, {40}}, 2, {{15}, {35}}},
      // Five rows to three: rows 1 and 3 each count in two output rows.
      {"rows shared by two", {{0}, {30}, {60}, {90}, {120}}, 3, {{12}, {60}, {108}}},
      {"no larger than asked: unchanged", {{1, 2}, {3, 4}}, 2, {{1, 2}, {3, 4}}},
      {"rounded to nearest", {{0, 1}}, 1, {{1}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(levelsOf(scaleDown(grey(c.from), c.longSide)), c.to) << c.what;
  }
}

TEST(Image, TheMeanOfALargeAreaRoundsExactlyAtTheHalf) {
  // 2001 x 2001 pixels into one: all 127 but `raised` at 128, a mean just under 127.5 (by
  // 1 / 8,008,002) or just over it, where an inexact division would round either way.
  constexpr std::uint32_t kSide = 2001;
  const struct {
    std::size_t raised;
    std::uint8_t mean;
  } cases[] = {{2'002'000, 127}, {2'002'001, 128}};
  for (const auto& c : cases) {
    Image image{kSide, kSide, std::vector<std::uint8_t>(std::size_t{kSide} * kSide * 3, 127)};
    std::fill_n(image.rgb.begin(), c.raised * 3, 128);
    EXPECT_EQ(scaleDown(image, 1).rgb, std::vector<std::uint8_t>(3, c.mean)) << c.raised;
  }
}

TEST(Image, ALongThinImageKeepsAtLeastOnePixel) {
  const Image thin = scaleDown(grey({std::vector<std::uint8_t>(1000, 7)}), 320);
  EXPECT_EQ(thin.width, 320u);
  EXPECT_EQ(thin.height, 1u);
  EXPECT_EQ(thin.rgb[0], 7);
}

TEST(Image, EachOrientationIsTurnedUpright) {
  // The stored pixels 1 2 3 / 4 5 6, and how each orientation shows them.
  const Image stored = grey({{1, 2, 3}, {4, 5, 6}});
  const std::vector<std::vector<std::uint8_t>> shown[] = {
      {{1, 2, 3}, {4, 5, 6}},    // none given
      {{1, 2, 3}, {4, 5, 6}},    // 1
      {{3, 2, 1}, {6, 5, 4}},    // 2: mirrored
      {{6, 5, 4}, {3, 2, 1}},    // 3: by 180 degrees
      {{4, 5, 6}, {1, 2, 3}},    // 4: flipped
      {{1, 4}, {2, 5}, {3, 6}},  // 5: transposed
      {{4, 1}, {5, 2}, {6, 3}},  // 6: turned clockwise to show it
      {{6, 3}, {5, 2}, {4, 1}},  // 7: transversed
      {{3, 6}, {2, 5}, {1, 4}},  // 8: turned counter-clockwise to show it
  };
  for (int orientation = 0; orientation <= 8; ++orientation) {
    EXPECT_EQ(levelsOf(upright(stored, orientation)), shown[orientation]) << orientation;
  }
  EXPECT_EQ(levelsOf(upright(stored, 9)), shown[1]);
  EXPECT_EQ(levelsOf(upright(stored, -1)), shown[1]);
}

}  // namespace
}  // namespace thumbnail
