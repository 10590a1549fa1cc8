#include "gallery/timeline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gallery {
namespace {

host::CaptureTime on(int year, int month, int day, int second = 0) {
  return {year, month, day, 12, 0, second};
}

// A day of more photos than a page holds, days and months apart, a new year, and the undated.
TEST(Timeline, PagesNamedByYearMonthAndDayCountTheirPhotos) {
  std::vector<std::optional<host::CaptureTime>> times;
  for (int i = 0; i < 201; ++i) times.push_back(on(2008, 5, 30, i % 60));
  times.push_back(on(2008, 5, 31));
  times.push_back(on(2008, 7, 1));
  times.push_back(on(2009, 1, 1));
  times.push_back(std::nullopt);
  times.push_back(std::nullopt);
  const Timeline timeline(times);

  std::vector<std::string> shown;
  for (const Year& year : timeline.years()) {
    shown.push_back(year.stem + " " + year.label + " " + std::to_string(year.count));
    for (const Month& month : year.months) {
      shown.push_back(month.stem + " " + month.label + " " + std::to_string(month.count));
      for (const Day& day : month.days) {
        shown.push_back(day.stem + " " + day.label + " " + std::to_string(day.photos.size()));
      }
    }
  }
  const std::vector<std::string> expected = {
      "2008 2008年 203",   "2008-05 05月 202", "2008-05-30 30日 201",
      "2008-05-31 31日 1", "2008-07 07月 1",   "2008-07-01 01日 1",
      "2009 2009年 1",     "2009-01 01月 1",   "2009-01-01 01日 1"};
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(timeline.undated(), (std::vector<std::uint32_t>{204, 205}));

  const std::pair<std::uint32_t, const char*> pages[] = {
      {0, "2008-05-30.html"},   {199, "2008-05-30.html"}, {200, "2008-05-30-2.html"},
      {201, "2008-05-31.html"}, {203, "2009-01-01.html"}, {205, "undated.html"}};
  for (const auto& [photo, name] : pages) EXPECT_EQ(timeline.pageOf(photo), name) << photo;
  EXPECT_EQ(shownTime(on(2008, 5, 30, 1)), "2008年05月30日12時00分01秒");
}

}  // namespace
}  // namespace gallery
