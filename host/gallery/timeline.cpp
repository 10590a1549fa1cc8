#include "timeline.h"

#include <cstdio>
#include <iterator>

#include "site_pages.h"

namespace gallery {

namespace {

// Each piece of a time: its digits and its unit.
struct Piece {
  int host::CaptureTime::*field;
  int digits;
  const char* unit;
};
constexpr Piece kPieces[] = {
    {&host::CaptureTime::year, 4, "年"},   {&host::CaptureTime::month, 2, "月"},
    {&host::CaptureTime::day, 2, "日"},    {&host::CaptureTime::hour, 2, "時"},
    {&host::CaptureTime::minute, 2, "分"}, {&host::CaptureTime::second, 2, "秒"},
};

std::string digitsOf(const host::CaptureTime& time, std::size_t piece) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*d", kPieces[piece].digits, time.*kPieces[piece].field);
  return text;
}

// The page that holds the photo at `position` of a run of grid pages named `stem`.
std::string partOf(std::string_view stem, std::size_t position) {
  return pageName(stem, position / kPhotosPerPage + 1);
}

}  // namespace

Timeline::Timeline(const std::vector<std::optional<host::CaptureTime>>& times)
    : pageOf_(times.size()) {
  for (std::uint32_t i = 0; i < times.size(); ++i) {
    if (times[i]) {
      place(i, *times[i]);
    } else {
      pageOf_[i] = partOf(kUndatedStem, undated_.size());
      undated_.push_back(i);
    }
  }
}

void Timeline::place(std::uint32_t photo, const host::CaptureTime& time) {
  const std::string year = stemOf(time, 1);
  if (years_.empty() || years_.back().stem != year) {
    years_.push_back({year, labelOf(time, 0), 0, {}});
  }
  Year& inYear = years_.back();
  const std::string month = stemOf(time, 2);
  if (inYear.months.empty() || inYear.months.back().stem != month) {
    inYear.months.push_back({month, labelOf(time, 1), 0, {}});
  }
  Month& inMonth = inYear.months.back();
  const std::string day = stemOf(time, 3);
  if (inMonth.days.empty() || inMonth.days.back().stem != day) {
    inMonth.days.push_back({day, labelOf(time, 2), {}});
  }
  Day& inDay = inMonth.days.back();
  pageOf_[photo] = partOf(day, inDay.photos.size());
  inDay.photos.push_back(photo);
  ++inMonth.count;
  ++inYear.count;
}

std::string stemOf(const host::CaptureTime& time, std::size_t pieces) {
  std::string stem = digitsOf(time, 0);
  for (std::size_t piece = 1; piece < pieces; ++piece) stem += "-" + digitsOf(time, piece);
  return stem;
}

std::string labelOf(const host::CaptureTime& time, std::size_t piece) {
  return digitsOf(time, piece) + kPieces[piece].unit;
}

std::string shownTime(const host::CaptureTime& time) {
  std::string shown;
  for (std::size_t piece = 0; piece < std::size(kPieces); ++piece) shown += labelOf(time, piece);
  return shown;
}

}  // namespace gallery
