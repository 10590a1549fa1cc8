// Exposure time, F-number, ISO speed, the APEX shutter speed and aperture with what they convert
// to, and the focal length: one attribute and one comment line each.
#include <cmath>

#include "attributes/exp2.h"
#include "attributes/handlers.h"
#include "attributes/label_buffer.h"
#include "attributes/number_format.h"

namespace exifac {
namespace {

// clang-format off
constexpr char kExposureLabel[] = "(Exif)[\x83\x56\x83\x83\x83\x62\x83\x5e\x81\x5b\x83\x58\x83\x73\x81\x5b\x83\x68]:";  // (Exif)[シャッタースピード]:
constexpr char kExposurePath[] = "Exif\\\x83\x56\x83\x83\x83\x62\x83\x5e\x81\x5b\x83\x58\x83\x73\x81\x5b\x83\x68";  // Exif\シャッタースピード
constexpr char kFNumberLabel[] = "(Exif)[\x8d\x69\x82\xe8\x92\x6c]:F";  // (Exif)[絞り値]:F
constexpr char kFNumberPath[] = "Exif\\\x8d\x69\x82\xe8\x92\x6c";  // Exif\絞り値
constexpr char kIsoLabel[] = "(Exif)[ISO\x8a\xb4\x93\x78]:";  // (Exif)[ISO感度]:
constexpr char kIsoPath[] = "Exif\\ISO\x8a\xb4\x93\x78";  // Exif\ISO感度
constexpr char kShutterLabel[] = "(Exif)[\x83\x56\x83\x83\x83\x62\x83\x5e\x81\x5b\x83\x58\x83\x73\x81\x5b\x83\x68(APEX)]:";  // (Exif)[シャッタースピード(APEX)]:
constexpr char kShutterPath[] = "Exif\\\x83\x56\x83\x83\x83\x62\x83\x5e\x81\x5b\x83\x58\x83\x73\x81\x5b\x83\x68(APEX)";  // Exif\シャッタースピード(APEX)
constexpr char kApertureLabel[] = "(Exif)[\x8d\x69\x82\xe8\x92\x6c(APEX)]:";  // (Exif)[絞り値(APEX)]:
constexpr char kAperturePath[] = "Exif\\\x8d\x69\x82\xe8\x92\x6c(APEX)";  // Exif\絞り値(APEX)
constexpr char kFocalLabel[] = "(Exif)[\x83\x8c\x83\x93\x83\x59\x8f\xc5\x93\x5f\x8b\x97\x97\xa3]:";  // (Exif)[レンズ焦点距離]:
constexpr char kFocalPath[] = "Exif\\\x83\x8c\x83\x93\x83\x59\x8f\xc5\x93\x5f\x8b\x97\x97\xa3";  // Exif\レンズ焦点距離
constexpr char kSeconds[] = "\x95\x62";  // 秒
constexpr char kConvertedFraction[] = " (\x8a\xb7\x8e\x5a\x92\x6c 1/";  //  (換算値 1/
constexpr char kConverted[] = " (\x8a\xb7\x8e\x5a\x92\x6c ";  //  (換算値 
constexpr char kConvertedFNumber[] = " (\x8a\xb7\x8e\x5a\x92\x6c F";  //  (換算値 F
// clang-format on

struct Rational {
  std::uint32_t numerator;
  std::uint32_t denominator;
};

// The first value of a rational entry, at its offset; false when its 8 bytes lie outside.
bool readRational(const IfdEntry& entry, const Tiff& tiff, bool bigEndian, Rational& r) {
  const std::uint8_t* p = tiff.bytes.at(entry.value, 8);
  if (p == nullptr) return false;
  r = {readU32(p, bigEndian), readU32(p + 4, bigEndian)};
  return true;
}

double quotient(Rational r) {
  return static_cast<double>(r.numerator) / static_cast<double>(r.denominator);
}

double signedQuotient(Rational r) {
  return static_cast<double>(static_cast<std::int32_t>(r.numerator)) /
         static_cast<double>(static_cast<std::int32_t>(r.denominator));
}

void appendFixed(LabelBuffer& text, double value, Decimals decimals) {
  char digits[kNumberChars];
  text.append(digits, formatFixed(digits, value, decimals));
}

void appendWhole(LabelBuffer& text, double value) {
  char digits[kNumberChars];
  text.append(digits, formatWhole(digits, value));
}

void appendUnsigned(LabelBuffer& text, std::uint32_t value) {
  char digits[kNumberChars];
  text.append(digits, formatUnsigned(digits, value));
}

// A rational written with one decimal between a label and a unit.
struct DecimalField {
  const char* label;
  const char* unit;
  const char* catPath;
};

void addDecimalField(AC& ac, const IfdEntry& entry, const Tiff& tiff, bool bigEndian,
                     const DecimalField& field) {
  Rational r;
  if (!readRational(entry, tiff, bigEndian, r)) return;
  LabelBuffer text;
  text.append(field.label);
  appendFixed(text, quotient(r), Decimals::One);
  text.append(field.unit);
  addAttributeAndLine(ac, text, field.catPath);
}

// An APEX value with two decimals, then in parentheses what it converts to.
struct ApexField {
  const char* label;
  const char* catPath;
  double (*read)(Rational);
  void (*appendConverted)(LabelBuffer&, double);
};

// The time value d stands for 2^-d seconds: a fraction 1/k when shorter than a second.
void appendExposureTime(LabelBuffer& text, double d) {
  if (d > 0.0) {
    text.append(kConvertedFraction);
    appendWhole(text, exp2Rounded(d));
  } else {
    text.append(kConverted);
    appendFixed(text, 1.0 / exp2Rounded(d), Decimals::One);
  }
  text.append(kSeconds);
}

// The aperture value d stands for the F-number root(2^d), the power taken first.
void appendFNumber(LabelBuffer& text, double d) {
  text.append(kConvertedFNumber);
  appendFixed(text, std::sqrt(exp2Rounded(d)), Decimals::One);
}

void addApexField(AC& ac, const IfdEntry& entry, const Tiff& tiff, bool bigEndian,
                  const ApexField& field) {
  Rational r;
  if (!readRational(entry, tiff, bigEndian, r)) return;
  const double d = field.read(r);
  LabelBuffer text;
  text.append(field.label);
  appendFixed(text, d, Decimals::Two);
  field.appendConverted(text, d);
  text.append(")");
  addAttributeAndLine(ac, text, field.catPath);
}

}  // namespace

void addExposureTime(AC& ac, const IfdEntry& entry, const Tiff& tiff, bool bigEndian) {
  Rational r;
  if (!readRational(entry, tiff, bigEndian, r)) return;
  LabelBuffer text;
  text.append(kExposureLabel);
  // Shorter than a second reads as a fraction 1/q, the quotient never rounded; a zero numerator
  // has no such fraction and takes the decimal form.
  if (r.denominator > r.numerator && r.numerator != 0) {
    text.append("1/");
    appendUnsigned(text, r.denominator / r.numerator);
  } else {
    appendFixed(text, quotient(r), Decimals::One);
  }
  text.append(kSeconds);
  addAttributeAndLine(ac, text, kExposurePath);
}

void addFNumber(AC& ac, const IfdEntry& entry, const Tiff& tiff, bool bigEndian) {
  addDecimalField(ac, entry, tiff, bigEndian, {kFNumberLabel, "", kFNumberPath});
}

void addISOSpeedRatings(AC& ac, const IfdEntry& entry, const Tiff&, bool bigEndian) {
  LabelBuffer text;
  text.append(kIsoLabel);
  appendUnsigned(text, readU16(entry.rawValue, bigEndian));
  addAttributeAndLine(ac, text, kIsoPath);
}

void addShutterSpeedValue(AC& ac, const IfdEntry& entry, const Tiff& tiff, bool bigEndian) {
  addApexField(ac, entry, tiff, bigEndian,
               {kShutterLabel, kShutterPath, signedQuotient, appendExposureTime});
}

void addApertureValue(AC& ac, const IfdEntry& entry, const Tiff& tiff, bool bigEndian) {
  addApexField(ac, entry, tiff, bigEndian,
               {kApertureLabel, kAperturePath, quotient, appendFNumber});
}

void addFocalLength(AC& ac, const IfdEntry& entry, const Tiff& tiff, bool bigEndian) {
  addDecimalField(ac, entry, tiff, bigEndian, {kFocalLabel, " mm", kFocalPath});
}

}  // namespace exifac
