// A differential check against libexiv2: for every real camera file, the raw values that exiv2
// reads for the ten tags in IFD0 and the Exif IFD agree with what the plug-in's texts show. Each
// file and field where the two legitimately differ is listed below with the reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exiv2/exiv2.hpp>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/support/corpus.h"
#include "tests/support/cp932.h"
#include "tests/support/files.h"
#include "tests/support/record.h"

namespace exifac::test {
namespace {

// One accepted disagreement. The test matches on `file` and `field` together, so both must be
// spelled exactly as it builds them: the path with forward slashes and the field name used by
// Comparison. `reason` is for the reader alone.
struct KnownDifference {
  const char* file;  // below the corpus's real/
  const char* field;
  const char* reason;
};

// Each row has to be met on every run: a difference without a row fails the test, and so does a
// row whose difference no longer occurs.
const KnownDifference kKnownDifferences[] = {
    {"Kodak_CX7530.jpg", "Model",
     "the text has no zero byte within its count: the plug-in reads on to the first zero byte, "
     "exiv2 stops at the count"},
    {"tests/30-type_error.jpg", "DateTimeOriginal",
     "the Exif IFD pointer is stored as ASCII: the plug-in follows it by its tag alone, exiv2 "
     "does not follow it"},
    {"xmp/no_exif.jpg", "Artist",
     "the first APP1 segment holds XMP and the Exif block is in the second: the plug-in reads "
     "only the first, exiv2 finds the second"},
};

// What one side shows for a field: a text, or the halves of a rational, or nothing.
struct PeerValues {
  // Kept uncut, because each field is cut differently: a comment skips its first bytes and a date
  // is taken apart by position. A missing key means that exiv2 has no entry, while an empty vector
  // means an entry without bytes.
  std::map<std::string, std::vector<std::uint8_t>> raw;  // text fields: the stored bytes
  // Signed halves are kept as their 32-bit pattern: -697/100 is held as 4294966599/100, and the
  // ShutterSpeedValue comparison casts it back.
  std::map<std::string, std::pair<std::uint32_t, std::uint32_t>> rationals;
  std::optional<std::uint32_t> iso;
};

// The first name of each pair is the key in PeerValues and must equal the one that Comparison
// passes; with another spelling the field would look as if exiv2 had not read it.
const char* const kTextKeys[][2] = {
    {"Model", "Exif.Image.Model"},
    {"Artist", "Exif.Image.Artist"},
    {"DateTimeOriginal", "Exif.Photo.DateTimeOriginal"},
    {"UserComment", "Exif.Photo.UserComment"},
};
const char* const kRationalKeys[][2] = {
    {"ExposureTime", "Exif.Photo.ExposureTime"},
    {"FNumber", "Exif.Photo.FNumber"},
    {"ShutterSpeedValue", "Exif.Photo.ShutterSpeedValue"},
    {"ApertureValue", "Exif.Photo.ApertureValue"},
    {"FocalLength", "Exif.Photo.FocalLength"},
};

// exiv2's reading of the file; empty when it rejects the file.
PeerValues readWithExiv2(const std::string& path) {
  PeerValues peer;
  // A throw from opening or reading leaves `peer` empty; one that comes later keeps the values
  // gathered up to then.
  try {
    auto image = Exiv2::ImageFactory::open(path);
    image->readMetadata();
    const Exiv2::ExifData& exif = image->exifData();
    for (const auto& [field, key] : kTextKeys) {
      const auto it = exif.findKey(Exiv2::ExifKey(key));
      if (it == exif.end()) continue;
      // copy() writes the whole value into the buffer, so it has to be sized beforehand.
      std::vector<std::uint8_t> bytes(static_cast<std::size_t>(it->size()));
      it->copy(bytes.data(), exif.empty() ? Exiv2::littleEndian : image->byteOrder());
      peer.raw[field] = bytes;
    }
    for (const auto& [field, key] : kRationalKeys) {
      const auto it = exif.findKey(Exiv2::ExifKey(key));
      // An entry can exist with no values, and then there is no element 0 to convert.
      if (it == exif.end() || it->count() == 0) continue;
      const Exiv2::Rational r = it->toRational(0);
      peer.rationals[field] = {static_cast<std::uint32_t>(r.first),
                               static_cast<std::uint32_t>(r.second)};
    }
    const auto iso = exif.findKey(Exiv2::ExifKey("Exif.Photo.ISOSpeedRatings"));
    // The entry may hold several speeds; the first is compared, as the plug-in shows the first of
    // 400 and 800.
    if (iso != exif.end() && iso->count() != 0) {
      peer.iso = static_cast<std::uint32_t>(iso->toLong(0));
    }
  } catch (const Exiv2::AnyError&) {
  }
  return peer;
}

// The text behind the label of the first attribute filed under `catPath`.
std::optional<std::string> shown(const Record& r, const std::string& catPath,
                                 const std::string& label) {
  // The path has to match in full, since the six pieces of the capture time share one label and
  // differ by path alone. Literals here are UTF-8 and the record holds CP932, so both are
  // converted first; the text returned is still CP932.
  for (const Attribute& a : r.atts) {
    if (a.catPath == cp932(catPath) && a.name.rfind(cp932(label), 0) == 0) {
      return a.name.substr(cp932(label).size());
    }
  }
  return std::nullopt;
}

// Without a zero byte the text runs to the end of the data. The bytes A, B, 0, C give "AB" from 0
// and "C" from 3; a start past the end gives an empty text.
std::string upToZero(const std::vector<std::uint8_t>& bytes, std::size_t from) {
  if (from >= bytes.size()) return {};
  const auto begin = bytes.begin() + static_cast<std::ptrdiff_t>(from);
  return std::string(begin, std::find(begin, bytes.end(), 0));
}

// The number a text begins with; NaN stays NaN and infinities stay infinite.
double leadingNumber(const std::string& text) {
  // strtod stops at the first character that is not part of the number, so units and the converted
  // value behind an APEX figure are ignored: "50.0 mm" gives 50.
  return std::strtod(text.c_str(), nullptr);
}

// `halfStep` is half of the last decimal shown: 0.05 for one decimal, 0.005 for two.
bool close(double shownValue, double exact, double halfStep) {
  // A NaN matches only a NaN and an infinity only an infinity; the subtraction below could not
  // compare them.
  if (!std::isfinite(exact))
    return std::isnan(exact) == std::isnan(shownValue) && !std::isfinite(shownValue);
  // The relative term allows for the rounding of the doubles themselves, which matters at a tie:
  // 425/100 shown as 4.3 lies right at the limit of 0.05.
  return std::fabs(shownValue - exact) <= halfStep + std::fabs(exact) * 1e-15;
}

// Holds references to both sides, so the record and the peer values must outlive it. Each compare
// method adds to `found_` only on a disagreement, and a field absent on both sides counts as
// agreement.
class Comparison {
 public:
  Comparison(const Record& plugin, const PeerValues& peer) : plugin_(plugin), peer_(peer) {}

  // What differs, by field, for every field where the two disagree.
  std::map<std::string, std::string> differences() {
    compareText("Model", "Exif\\カメラ名", "(Exif)[カメラ名]:");
    compareText("Artist", "Exif\\作者名", "(Exif)[作者名]:");
    compareDate();
    compareUserComment();
    compareRational("ExposureTime", "Exif\\シャッタースピード",
                    "(Exif)[シャッタースピード]:", exposureAgrees);
    // The label takes in the F, so that the remaining text begins with the number.
    compareRational("FNumber", "Exif\\絞り値", "(Exif)[絞り値]:F",
                    [](const std::string& s, std::uint32_t n, std::uint32_t d) {
                      return close(leadingNumber(s), double(n) / double(d), 0.05);
                    });
    compareRational("FocalLength", "Exif\\レンズ焦点距離", "(Exif)[レンズ焦点距離]:",
                    [](const std::string& s, std::uint32_t n, std::uint32_t d) {
                      return close(leadingNumber(s), double(n) / double(d), 0.05);
                    });
    compareRational(
        "ShutterSpeedValue", "Exif\\シャッタースピード(APEX)", "(Exif)[シャッタースピード(APEX)]:",
        [](const std::string& s, std::uint32_t n, std::uint32_t d) {
          // The casts bring back the sign that the unsigned storage hides; without them -697/100
          // would be compared as about 42949666.
          return close(leadingNumber(s), double(std::int32_t(n)) / double(std::int32_t(d)), 0.005);
        });
    compareRational("ApertureValue", "Exif\\絞り値(APEX)", "(Exif)[絞り値(APEX)]:",
                    [](const std::string& s, std::uint32_t n, std::uint32_t d) {
                      return close(leadingNumber(s), double(n) / double(d), 0.005);
                    });
    // ISO is a whole number, so the texts must be equal, with no tolerance.
    const auto iso = shown(plugin_, "Exif\\ISO感度", "(Exif)[ISO感度]:");
    const std::optional<std::string> isoExpected =
        peer_.iso ? std::optional<std::string>(std::to_string(*peer_.iso)) : std::nullopt;
    if (iso != isoExpected) differ("ISOSpeedRatings", iso, isoExpected);
    return found_;
  }

 private:
  using Agrees = bool (*)(const std::string&, std::uint32_t, std::uint32_t);

  // Fractions are compared by integer division, as the denominator shown is cut and not rounded:
  // 10/15 is shown as 1/1 and 3/10 as 1/3. The test for n != 0 has to come before the division.
  static bool exposureAgrees(const std::string& s, std::uint32_t n, std::uint32_t d) {
    if (s.rfind("1/", 0) == 0) return n != 0 && d > n && leadingNumber(s.substr(2)) == d / n;
    // Longer times have one decimal, as 15/10 gives 1.5. A zero denominator makes the quotient
    // infinite or NaN, which close() handles.
    return close(leadingNumber(s), double(n) / double(d), 0.05);
  }

  void differ(const std::string& field, const std::optional<std::string>& plugin,
              const std::optional<std::string>& peer) {
    // "(none)" keeps an absent field apart from an empty text, which appears as a pair of quotes.
    found_[field] = "plug-in " + (plugin ? "\"" + readable(*plugin) + "\"" : "(none)") +
                    ", exiv2 " + (peer ? "\"" + readable(*peer) + "\"" : "(none)");
  }

  // No entry gives nullopt, but an entry that starts with a zero byte gives an empty text; the two
  // do not compare equal.
  std::optional<std::string> peerText(const std::string& field, std::size_t from = 0) {
    const auto it = peer_.raw.find(field);
    if (it == peer_.raw.end()) return std::nullopt;
    return upToZero(it->second, from);
  }

  // Compares byte for byte: the plug-in's text is not converted, and neither are the stored bytes.
  void compareText(const std::string& field, const std::string& catPath, const std::string& label) {
    const auto plugin = shown(plugin_, catPath, label);
    const auto peer = peerText(field);
    if (plugin != peer) differ(field, plugin, peer);
  }

  // The six pieces of the capture time, joined by spaces.
  void compareDate() {
    const char* const units[][2] = {{"年", "Exif\\撮影時刻\\年"}, {"月", "Exif\\撮影時刻\\月"},
                                    {"日", "Exif\\撮影時刻\\日"}, {"時", "Exif\\撮影時刻\\時"},
                                    {"分", "Exif\\撮影時刻\\分"}, {"秒", "Exif\\撮影時刻\\秒"}};
    // Positions in "2004:05:06 07:08:09", 19 characters long: the year takes 4 from 0, the month 2
    // from 5, the seconds 2 from 17.
    const std::size_t from[] = {0, 5, 8, 11, 14, 17}, length[] = {4, 2, 2, 2, 2, 2};
    std::optional<std::string> plugin, peer;
    const auto raw = peer_.raw.find("DateTimeOriginal");
    for (std::size_t u = 0; u < 6; ++u) {
      if (auto piece = shown(plugin_, units[u][1], "(Exif)[撮影時刻]:")) {
        const std::string unit = cp932(units[u][0]);
        // The plug-in writes the unit behind the figure, exiv2's bytes have none: "2004年" becomes
        // "2004".
        if (piece->size() >= unit.size()) piece->resize(piece->size() - unit.size());
        plugin = plugin.value_or("") + *piece + " ";
      }
      if (raw != peer_.raw.end()) {
        std::vector<std::uint8_t> bytes = raw->second;
        // Pads a short value with zeros, so that its missing pieces come out empty. Each piece is
        // cut at a zero from its own start on, so a zero in a separator does not hide the later
        // pieces.
        bytes.resize(std::max<std::size_t>(bytes.size(), 19), 0);
        peer = peer.value_or("") + upToZero(bytes, from[u]).substr(0, length[u]) + " ";
      }
    }
    if (plugin != peer) differ("DateTimeOriginal", plugin, peer);
  }

  // The line after the label line, when it is not another field's.
  void compareUserComment() {
    const std::string label = cp932("(Exif)[コメント]:");
    std::optional<std::string> plugin;
    const std::string comment = plugin_.comment.value_or("");
    const std::size_t at = comment.find(label + "\r\n");
    // An empty comment may leave its label as the very last text, with no line break behind it,
    // which the search above does not find.
    const std::size_t labelOnly =
        comment.size() >= label.size() ? comment.rfind(label) : std::string::npos;
    if (at != std::string::npos) {
      const std::string rest = comment.substr(at + label.size() + 2);
      const std::string line = rest.substr(0, rest.find("\r\n"));
      // Another field's label straight after this one means that the comment itself is empty.
      plugin = line.rfind("(Exif)[", 0) == 0 ? "" : line;
    } else if (labelOnly != std::string::npos && labelOnly + label.size() == comment.size()) {
      plugin = "";
    }
    std::optional<std::string> peer;
    const auto raw = peer_.raw.find("UserComment");
    // The first 8 bytes of a UserComment name its character code and are not text; a value with
    // nothing behind them counts as absent.
    if (raw != peer_.raw.end() && raw->second.size() > 8) peer = upToZero(raw->second, 8);
    if (plugin != peer) differ("UserComment", plugin, peer);
  }

  void compareRational(const std::string& field, const std::string& catPath,
                       const std::string& label, Agrees agrees) {
    const auto plugin = shown(plugin_, catPath, label);
    const auto it = peer_.rationals.find(field);
    // Absent on both sides is agreement; present on one side only falls through to differ().
    if (!plugin && it == peer_.rationals.end()) return;
    if (plugin && it != peer_.rationals.end() &&
        agrees(*plugin, it->second.first, it->second.second)) {
      return;
    }
    const auto peer = it == peer_.rationals.end()
                          ? std::nullopt
                          : std::optional<std::string>(std::to_string(it->second.first) + "/" +
                                                       std::to_string(it->second.second));
    differ(field, plugin, peer);
  }

  const Record& plugin_;
  const PeerValues& peer_;
  std::map<std::string, std::string> found_;
};

using CorpusExiv2Peer = CorpusTest;

TEST_F(CorpusExiv2Peer, RealFilesAgreeWithTheValuesExiv2Reads) {
  // The level is global to exiv2, so it is set once before the first file is read; its warnings
  // would otherwise mix with the test's output.
  Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
  std::set<std::string> known;
  for (const KnownDifference& k : kKnownDifferences)
    known.insert(std::string(k.file) + " " + k.field);
  std::set<std::string> met;
  const std::filesystem::path root = corpusRoot() / "real";
  std::size_t files = 0, peerValues = 0;
  for (const auto& path : corpusFiles("real")) {
    // generic_string() gives forward slashes on Windows too, as the table of known differences has
    // them.
    const std::string file = path.lexically_relative(root).generic_string();
    const Record plugin = runBytes(readFile(path));
    const PeerValues peer = readWithExiv2(path.string());
    peerValues += peer.raw.size() + peer.rationals.size() + (peer.iso ? 1 : 0);
    // differences() returns its map by value, so the loop keeps the map alive although the
    // Comparison is gone after this line.
    for (const auto& [field, what] : Comparison(plugin, peer).differences()) {
      const std::string id = file + " " + field;
      met.insert(id);
      EXPECT_TRUE(known.count(id)) << id << ": " << what;
    }
    ++files;
  }
  // The count is exact: adding or removing a real file means changing it here, and a corpus found
  // only in part cannot pass.
  EXPECT_EQ(files, 88u);
  EXPECT_GT(peerValues, 350u) << "exiv2 read hardly anything: the comparison proves little";
  for (const std::string& id : known) EXPECT_TRUE(met.count(id)) << id << " agrees now";
}

}  // namespace
}  // namespace exifac::test
