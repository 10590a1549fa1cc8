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

// The value of the first attribute at `path`; none when no attribute lies there.
std::optional<std::string_view> firstValueAt(const std::vector<PieceText>& attributes,
                                             std::string_view path) {
  for (const PieceText& attribute : attributes) {
    if (attribute.path == path) return attribute.value;
  }
  return std::nullopt;
}

}  // namespace

int daysInMonth(int year, int month) {
  constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeapYear(year) ? 29 : kDays[static_cast<std::size_t>(month - 1)];
}

std::optional<CaptureTime> captureTimeOf(const std::vector<Attribute>& attributes) {
  std::vector<std::string> texts;
  texts.reserve(2 * attributes.size());  // the views below point into it
  std::vector<PieceText> pieces;
  // Only a path that starts as the pieces' do can be one of theirs: "Exif\\" reads the same in
  // code page 932 and UTF-8, and a backslash escaped on the way would be followed by "x".
  constexpr std::string_view kPrefix = "Exif\\";
  for (const Attribute& attribute : attributes) {
    if (!attribute.catPath || attribute.catPath->compare(0, kPrefix.size(), kPrefix) != 0) {
      continue;
    }
    texts.push_back(cp932ToUtf8(*attribute.catPath));
    texts.push_back(cp932ToUtf8(attributeValue(attribute.name)));
    pieces.push_back({texts[texts.size() - 2], texts.back()});
  }
  return captureTimeOf(pieces);
}

std::optional<CaptureTime> captureTimeOf(const std::vector<PieceText>& attributes) {
  CaptureTime time;
  for (const Piece& piece : kPieces) {
    const std::optional<std::string_view> value = firstValueAt(attributes, piece.path);
    const std::optional<int> number = value ? pieceNumber(piece, *value) : std::nullopt;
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

std::optional<CaptureTime> captureTimeOfText(std::string_view text) {
  constexpr std::string_view kShape = "dddd-dd-ddTdd:dd:dd";
  if (text.size() != kShape.size()) return std::nullopt;
  for (std::size_t i = 0; i < kShape.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (kShape[i] == 'd' ? !digit : text[i] != kShape[i]) return std::nullopt;
  }
  CaptureTime time;
  std::size_t at = 0;
  for (const Piece& piece : kPieces) {
    int number = 0;
    for (const char digit : text.substr(at, piece.digits)) number = number * 10 + (digit - '0');
    if (number < piece.least || number > piece.most) return std::nullopt;
    time.*piece.field = number;
    at += piece.digits + 1;
  }
  if (time.day > daysInMonth(time.year, time.month)) return std::nullopt;
  return time;
}

}  // namespace host
