/*
 * Checks the order in which photos are placed in the gallery and which of them count as dated.
 * Each case turns six text pieces into an attribute record, lets captureTimeOf read a time or none
 * from it, and hands the placings to galleryOrder. The result is a list of indexes into the
 * placings, turned back into paths for comparison.
 */
#include "gallery/photo_order.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "tests/support/cp932.h"

namespace gallery {
namespace {

using exifac::test::cp932;

// The capture time a record with these six pieces has, each piece as the plug-in writes it.
std::optional<host::CaptureTime> timeOf(const std::array<std::string, 6>& pieces) {
  constexpr std::array<const char*, 6> kUnits = {"年", "月", "日", "時", "分", "秒"};
  std::vector<host::Attribute> record;
  for (std::size_t i = 0; i < kUnits.size(); ++i) {
    record.push_back({cp932("(Exif)[撮影時刻]:" + pieces[i]),
                      cp932(std::string("Exif\\撮影時刻\\") + kUnits[i])});
  }
  return host::captureTimeOf(record);
}

std::array<std::string, 6> at(const std::string& year, const std::string& month,
                              const std::string& second) {
  // Day, hour and minute are fixed, so cases differ in year, month and second alone.
  return {year + "年", month + "月", "30日", "15時", "56分", second + "秒"};
}

TEST(PhotoOrder, DatedByTimeThenPathUndatedLastEachFileOnce) {
  const struct {
    std::string path;
    std::array<std::string, 6> pieces;
  } listed[] = {
      {"b.jpg", at("2008", "05", "01")},
      {"a.jpg", at("2008", "05", "01")},    // equal times: path order
      {"a/z.jpg", at("2008", "05", "01")},  // a folder's files before a name it prefixes
      {"late.jpg", at("2008", "05", "02")},
      {"early.jpg", at("2001", "05", "59")},
      {"zero.jpg", {"0000年", "00月", "00日", "00時", "00分", "00秒"}},
      {"m13.jpg", at("2008", "13", "01")},
      {"space.jpg", at("20 8", "05", "01")},
      {"nul.jpg", at(std::string("20\0"
                                 "8",
                                 4),
                     "05", "01")},
      {"blank.jpg", {"", "", "", "", "", ""}},
      {"b.jpg", at("1999", "01", "01")},  // listed again: one photo, at its first listing
  };
  std::vector<Placing> photos;
  for (const auto& [path, pieces] : listed) photos.push_back({path, path, timeOf(pieces)});
  std::vector<std::string> ordered;
  for (const std::size_t i : galleryOrder(photos)) ordered.push_back(photos[i].path);
  // Ten names come from eleven listings. By bytes '.' sorts before '/', yet a/z.jpg must precede
  // a.jpg, so a plain string comparison of paths would fail here. The second b.jpg, from 1999,
  // would lead the list if its time counted. The last five have no valid time and follow by path.
  const std::vector<std::string> expected = {"early.jpg", "a/z.jpg",   "a.jpg",   "b.jpg",
                                             "late.jpg",  "blank.jpg", "m13.jpg", "nul.jpg",
                                             "space.jpg", "zero.jpg"};
  EXPECT_EQ(ordered, expected);
}

}  // namespace
}  // namespace gallery
