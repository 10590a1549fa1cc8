// The capture time, split into six attributes and joined again into one comment line. Its bytes
// are copied as stored: no check of digits or separators.
#include <cstring>

#include "attributes/handlers.h"
#include "attributes/label_buffer.h"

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

// The label, the unit's bytes and its character. A zero byte among the bytes ends the text there,
// as the record copies texts to their first zero.
void appendUnit(LabelBuffer& text, const std::uint8_t* time, const TimeUnit& unit) {
  text.append(reinterpret_cast<const char*>(time + unit.from), unit.length);
  text.append(unit.unit, 2);
}

}  // namespace

void addDateTimeOriginal(AC& ac, const IfdEntry& entry, const Tiff& tiff, bool) {
  const std::uint8_t* time = tiff.bytes.at(entry.value, kBytesRead);
  if (time == nullptr) return;
  for (const TimeUnit& unit : kUnits) {
    LabelBuffer name;
    name.append(kLabel);
    appendUnit(name, time, unit);
    if (const char* text = name.text()) acAddAtt(ac, text, unit.catPath);
  }
  LabelBuffer line;
  line.append(kLabel);
  for (const TimeUnit& unit : kUnits) appendUnit(line, time, unit);
  if (const char* text = line.text()) acAppendComment(ac, text);
}

}  // namespace exifac
