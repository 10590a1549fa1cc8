// The photos by year, month and day of capture, as the timeline's pages list them:
// t/YYYY.html (the months), t/YYYY-MM.html (the days), t/YYYY-MM-DD.html (the day's photos,
// kPhotosPerPage a page) and t/undated.html (the photos with no capture time).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/capture_time.h"

namespace gallery {

struct Day {
  std::string stem;   // "2008-05-30": the name of its first page without ".html"
  std::string label;  // "30日"
  std::vector<std::uint32_t> photos;
};
struct Month {
  std::string stem;   // "2008-05"
  std::string label;  // "05月"
  std::size_t count = 0;
  std::vector<Day> days;
};
struct Year {
  std::string stem;  // "2008", its label "2008年"
  std::string label;
  std::size_t count = 0;
  std::vector<Month> months;
};

inline constexpr std::string_view kUndatedStem = "undated";
// What stands for the date of a photo that has none.
inline constexpr std::string_view kUndatedLabel = "撮影日なし";

class Timeline {
 public:
  // `times` of the photos in gallery order, the dated ones first and by time.
  explicit Timeline(const std::vector<std::optional<host::CaptureTime>>& times);

  const std::vector<Year>& years() const { return years_; }
  const std::vector<std::uint32_t>& undated() const { return undated_; }
  // The file in t/ of the page that lists photo `photo`: its day's part or an undated part.
  const std::string& pageOf(std::uint32_t photo) const { return pageOf_[photo]; }

 private:
  void place(std::uint32_t photo, const host::CaptureTime& time);

  std::vector<Year> years_;
  std::vector<std::uint32_t> undated_;
  std::vector<std::string> pageOf_;
};

// The name of the timeline's page of the time's year (`pieces` 1, "2008"), month (2, "2008-05")
// or day (3, "2008-05-30"), without ".html".
std::string stemOf(const host::CaptureTime& time, std::size_t pieces);

// A piece of the time, from 0 (the year, "2008年") to 5 (the second, "01秒").
std::string labelOf(const host::CaptureTime& time, std::size_t piece);

// "2008年05月30日15時56分01秒".
std::string shownTime(const host::CaptureTime& time);

}  // namespace gallery
