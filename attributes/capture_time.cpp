// The capture time, split into six attributes and joined again into one comment line. Its bytes
// are copied as stored: no check of digits or separators.
#include <cstring>

#include "attributes/handlers.h"

namespace exifac {
namespace {

constexpr char kLabel[] = "(Exif)[\x8e\x42\x89\x65\x8e\x9e\x8d\x8f]:";  // (Exif)[撮影時刻]:

// "YYYY:MM:DD HH:MM:SS": the separators and the closing zero are never read.
constexpr std::uint64_t kBytesRead = 19;

struct TimeUnit {
  std::uint8_t from;
  std::uint8_t length;
  const char* unit;
  const char* catPath;
};

// clang-format off
constexpr TimeUnit kUnits[] = {
    {0, 4, "\x94\x4e", "Exif\\\x8e\x42\x89\x65\x8e\x9e\x8d\x8f\\\x94\x4e"},  // 年, Exif\撮影時刻\年
    {5, 2, "\x8c\x8e", "Exif\\\x8e\x42\x89\x65\x8e\x9e\x8d\x8f\\\x8c\x8e"},  // 月, Exif\撮影時刻\月
    {8, 2, "\x93\xfa", "Exif\\\x8e\x42\x89\x65\x8e\x9e\x8d\x8f\\\x93\xfa"},  // 日, Exif\撮影時刻\日
    {11, 2, "\x8e\x9e", "Exif\\\x8e\x42\x89\x65\x8e\x9e\x8d\x8f\\\x8e\x9e"},  // 時, Exif\撮影時刻\時
    {14, 2, "\x95\xaa", "Exif\\\x8e\x42\x89\x65\x8e\x9e\x8d\x8f\\\x95\xaa"},  // 分, Exif\撮影時刻\分
    {17, 2, "\x95\x62", "Exif\\\x8e\x42\x89\x65\x8e\x9e\x8d\x8f\\\x95\x62"},  // 秒, Exif\撮影時刻\秒
};
// clang-format on

constexpr std::size_t kLabelLength = sizeof(kLabel) - 1;
constexpr std::size_t kLongestUnit = 4 + 2;  // the year's digits and its character

// The digits and the characters of all six units.
constexpr std::size_t unitsLength() {
  std::size_t length = 0;
  for (const TimeUnit& unit : kUnits) length += unit.length + 2u;
  return length;
}

// Writes the unit's bytes and its character at `out`; where they end.
char* putUnit(char* out, const std::uint8_t* time, const TimeUnit& unit) {
  std::memcpy(out, time + unit.from, unit.length);
  std::memcpy(out + unit.length, unit.unit, 2);
  return out + unit.length + 2;
}

// Closes the text from `text` to `end` with a zero and gives its length up to its first zero byte,
// as the record copies texts to their first zero: a zero among the time's bytes ends it there.
std::size_t closeText(char* text, char* end) {
  *end = '\0';
  return std::strlen(text);
}

}  // namespace

// The texts are short and of known size, so they are built in fixed buffers on the stack.
void addDateTimeOriginal(AC& ac, const IfdEntry& entry, const Tiff& tiff, bool) {
  const std::uint8_t* time = tiff.bytes.at(entry.value, kBytesRead);
  if (time == nullptr) return;
  char name[kLabelLength + kLongestUnit + 1];
  std::memcpy(name, kLabel, kLabelLength);
  for (const TimeUnit& unit : kUnits) {
    char* end = putUnit(name + kLabelLength, time, unit);
    acAddAtt(ac, name, closeText(name, end), unit.catPath);
  }
  char line[kLabelLength + unitsLength() + 1];
  std::memcpy(line, kLabel, kLabelLength);
  char* end = line + kLabelLength;
  for (const TimeUnit& unit : kUnits) end = putUnit(end, time, unit);
  acAppendComment(ac, line, closeText(line, end));
}

}  // namespace exifac
