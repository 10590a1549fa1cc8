#include "capture_time.h"

#include <array>
#include <cstdio>
#include <string_view>

#include "text_encoding.h"

namespace host {

namespace {

// One piece of the capture time: the category path of its attribute, the unit its value ends
// with, how many digits come before it, and the range a real time allows.
struct Piece {
  std::string_view path;
  std::string_view unit;
  std::size_t digits;
  int least;
  int most;
  int CaptureTime::*field;
};

constexpr std::array<Piece, 6> kPieces = {{
    {"Exif\\撮影時刻\\年", "年", 4, 1, 9999, &CaptureTime::year},
    {"Exif\\撮影時刻\\月", "月", 2, 1, 12, &CaptureTime::month},
    {"Exif\\撮影時刻\\日", "日", 2, 1, 31, &CaptureTime::day},
    {"Exif\\撮影時刻\\時", "時", 2, 0, 23, &CaptureTime::hour},
    {"Exif\\撮影時刻\\分", "分", 2, 0, 59, &CaptureTime::minute},
    {"Exif\\撮影時刻\\秒", "秒", 2, 0, 59, &CaptureTime::second},
}};

// The piece's number when `value` (UTF-8) is its digits and its unit, in range.
std::optional<int> pieceNumber(const Piece& piece, std::string_view value) {
  if (value.size() != piece.digits + piece.unit.size() ||
      value.substr(piece.digits) != piece.unit) {
    return std::nullopt;
  }
  int number = 0;
  for (const char digit : value.substr(0, piece.digits)) {
    if (digit < '0' || digit > '9') return std::nullopt;
    number = number * 10 + (digit - '0');
  }
  if (number < piece.least || number > piece.most) return std::nullopt;
  return number;
}

bool isLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month) {
  constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeapYear(year) ? 29 : kDays[static_cast<std::size_t>(month - 1)];
}

// The bytes every piece's category path starts with, in code page 932 as in UTF-8: ASCII bytes
// read as themselves, and a backslash read from an escape is followed by "x", not by a kanji.
constexpr std::string_view kPiecesPrefix = "Exif\\";

// The value of the first attribute at each piece's path, in UTF-8, in one pass that reads as
// UTF-8 only the paths that may be one of theirs.
std::array<std::optional<std::string>, kPieces.size()> firstValues(
    const std::vector<Attribute>& attributes) {
  std::array<std::optional<std::string>, kPieces.size()> values;
  for (const Attribute& attribute : attributes) {
    if (!attribute.catPath || attribute.catPath->compare(0, kPiecesPrefix.size(), kPiecesPrefix)) {
      continue;
    }
    const std::string path = cp932ToUtf8(*attribute.catPath);
    for (std::size_t i = 0; i < kPieces.size(); ++i) {
      if (!values[i] && path == kPieces[i].path) {
        values[i] = cp932ToUtf8(attributeValue(attribute.name));
      }
    }
  }
  return values;
}

}  // namespace

std::optional<CaptureTime> captureTimeOf(const std::vector<Attribute>& attributes) {
  CaptureTime time;
  const auto values = firstValues(attributes);
  for (std::size_t i = 0; i < kPieces.size(); ++i) {
    const Piece& piece = kPieces[i];
    const std::optional<int> number = values[i] ? pieceNumber(piece, *values[i]) : std::nullopt;
    if (!number) return std::nullopt;
    time.*piece.field = *number;
  }
  if (time.day > daysInMonth(time.year, time.month)) return std::nullopt;
  return time;
}

std::string sortableText(const CaptureTime& time) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", time.year, time.month, time.day,
                time.hour, time.minute, time.second);
  return text;
}

}  // namespace host
