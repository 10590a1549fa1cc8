// A file's capture time: the first year, month, day, hour, minute and second pieces of its record
// taken together, on the Exif clock as written (no time zone). One function decides it for every
// command that takes dates, so that a search, a sort and the gallery agree.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "file_result.h"

namespace host {

struct CaptureTime {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// An attribute as the capture time reads it, in UTF-8: its category path and its value part.
struct PieceText {
  std::string_view path;
  std::string_view value;
};

// The capture time of the record's attributes, or none when its first six pieces make no real
// date and time: one missing, blanks or a cut text, "0000", a month 13, 30 February, 24 o'clock.
std::optional<CaptureTime> captureTimeOf(const std::vector<Attribute>& attributes);

// The same for attributes already in UTF-8, as the catalogue keeps them.
std::optional<CaptureTime> captureTimeOf(const std::vector<PieceText>& attributes);

// The days of a month (1 to 12) of a year, leap years counted.
int daysInMonth(int year, int month);

// "2008-05-30T15:56:01": sorts as the times do.
std::string sortableText(const CaptureTime& time);

// The capture time that sortableText wrote as `text`, or none when `text` is no such text or no
// real date and time (a catalogue's column read back).
std::optional<CaptureTime> captureTimeOfText(std::string_view text);

}  // namespace host
