// One table of conditions, each with the files it finds or the error it makes, run against a
// catalogue of fixtures and against the fixtures' records as html --where reads them: the two
// must agree with the table and so with each other.
#include <gtest/gtest.h>
#include <iconv.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "catalogue/catalogue_reader.h"
#include "catalogue/index_run.h"
#include "gallery/file_source.h"

namespace host::catalogue {
namespace {

using Names = std::vector<std::string>;

// The code page 932 bytes of a UTF-8 text.
std::string cp932(const std::string& utf8) {
  const iconv_t convert = iconv_open("CP932", "UTF-8");
  std::string in = utf8;
  std::string out(utf8.size() * 2, '\0');
  char* from = in.data();
  char* to = out.data();
  std::size_t left = in.size();
  std::size_t room = out.size();
  iconv(convert, &from, &left, &to, &room);
  iconv_close(convert);
  out.resize(out.size() - room);
  return out;
}

// A directive of the stand-in plug-in: an attribute "(Exif)[label]:value" under Exif\label (and
// its level, if any), in code page 932 unless the value is given as bytes.
std::string attribute(const std::string& label, const std::string& value, bool utf8 = false,
                      const std::string& level = "") {
  const std::string path = "Exif\\" + label + (level.empty() ? "" : "\\" + level);
  return "A" + cp932("(Exif)[" + label + "]:") + (utf8 ? value : cp932(value)) + "\t" +
         cp932(path) + "\n";
}

std::string taken(const std::string& y, const std::string& mo, const std::string& d,
                  const std::string& h, const std::string& mi, const std::string& s) {
  std::string pieces;
  for (const auto& [piece, unit] : std::vector<std::pair<std::string, std::string>>{
           {y, "年"}, {mo, "月"}, {d, "日"}, {h, "時"}, {mi, "分"}, {s, "秒"}}) {
    pieces += attribute("撮影時刻", piece + unit, false, unit);
  }
  return pieces;
}

// Trailing blanks, a comma in a name, two cameras, a month 13, blank pieces, code page 932 and
// UTF-8 artists, a comment, a file without a record, and a value of quotes, SQL's comment and
// pattern characters, which are data like any other.
const std::vector<std::pair<std::string, std::string>> kFixtures = {
    {"a.jpg", attribute("カメラ名", "Canon EOS 40D") + attribute("ISO感度", "100") +
                  attribute("絞り値", "F2.8") + attribute("シャッタースピード", "1/160秒") +
                  taken("2008", "05", "30", "15", "56", "01") + attribute("作者名", "山田花子") +
                  cp932("C(Exif)[コメント]:holiday at sea\n")},
    {"b.jpg", attribute("カメラ名", "PENTAX K10D        ") + attribute("ISO感度", "400") +
                  attribute("レンズ焦点距離", "50.0 mm") +
                  taken("2008", "12", "31", "23", "59", "59")},
    {"c.jpg", attribute("カメラ名", "C960Z,D460Z") + attribute("ISO感度", "1600") +
                  taken("2009", "01", "01", "00", "00", "00")},
    {"d.jpg", attribute("カメラ名", "NIKON D70") + attribute("カメラ名", "Canon EOS 40D") +
                  taken("2007", "13", "01", "00", "00", "00")},
    {"e.jpg", attribute("作者名", "Müller", true) + taken("    ", "  ", "  ", "  ", "  ", "  ")},
    {"f.jpg", ""},
    {"g.jpg", attribute("カメラ名", "O'Brien \"X\"; -- 100%_[a]")},
};

struct Finds {
  std::vector<std::string> conditions;  // "--not C" fails C
  Names found;
};

struct Fails {
  std::vector<std::string> conditions;
  std::string error;   // a part of the message
  bool catalogueOnly;  // a name only a catalogue knows to be unknown
};

const std::vector<Finds> kFinds = {
    {{"camera=Canon EOS 40D"}, {"a.jpg", "d.jpg"}},
    {{"camera!=Canon EOS 40D"}, {"b.jpg", "c.jpg", "g.jpg"}},  // d.jpg has a Canon too
    {{"model=PENTAX K10D"}, {"b.jpg"}},
    {{"camera=C960Z\\,D460Z"}, {"c.jpg"}},
    {{"camera=C960Z,D460Z"}, Names{}},
    {{"camera=NIKON D70,PENTAX K10D"}, {"b.jpg", "d.jpg"}},
    {{"CAMERA~canon*"}, {"a.jpg", "d.jpg"}},
    {{"camera"}, {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "g.jpg"}},
    {{"camera=O'Brien \"X\"; -- 100%_[a]"}, {"g.jpg"}},
    {{"camera~%"}, {"g.jpg"}},
    {{"camera~_[a]"}, {"g.jpg"}},
    {{"camera~'"}, {"g.jpg"}},
    {{"camera=\xff\xfe"}, Names{}},
    {{"--not camera"}, {"e.jpg", "f.jpg"}},
    {{"iso=100..400"}, {"a.jpg", "b.jpg"}},
    {{"iso=..400", "camera~pentax"}, {"b.jpg"}},
    {{"iso=100..200,1600.."}, {"a.jpg", "c.jpg"}},
    {{"iso>=1600"}, {"c.jpg"}},
    {{"Exif\\ISO感度<=100"}, {"a.jpg"}},
    {{"date=2008"}, {"a.jpg", "b.jpg"}},
    {{"date=2009"}, {"c.jpg"}},  // few enough that the catalogue looks up the carriers of 2009
    {{"date=2007"}, Names{}},    // d.jpg carries a year 2007, but no date
    {{"date=2008-01-01..2008-12-31"}, {"a.jpg", "b.jpg"}},
    {{"date=2008-12-31T23"}, {"b.jpg"}},
    {{"date=2008-06.."}, {"b.jpg", "c.jpg"}},
    {{"date>2008"}, {"c.jpg"}},
    {{"date<=2008-05-30T15:56"}, {"a.jpg"}},
    {{"date<2008-05-30T15:56:01"}, Names{}},
    {{"taken"}, {"a.jpg", "b.jpg", "c.jpg"}},
    {{"--not date"}, {"d.jpg", "e.jpg", "f.jpg", "g.jpg"}},
    {{"date!=2008"}, {"c.jpg"}},
    {{"year=2007"}, {"d.jpg"}},  // its pieces match though they make no date
    {{"Exif\\撮影時刻\\年=2008"}, {"a.jpg", "b.jpg"}},
    {{"Exif\\撮影時刻"}, {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"}},
    {{"artist"}, {"a.jpg", "e.jpg"}},
    {{"--not author"}, {"b.jpg", "c.jpg", "d.jpg", "f.jpg", "g.jpg"}},
    {{"comment~SEA"}, {"a.jpg"}},
    {{"comment"}, {"a.jpg"}},
    {{"fnumber=F2.8"}, {"a.jpg"}},
    {{"exposure<1/100"}, {"a.jpg"}},
    {{"focal=50mm"}, {"b.jpg"}},
    {{"camera~canon", "--not iso"}, {"d.jpg"}},
};

const std::vector<Fails> kFails = {
    {{"iso=100..4O0"}, "'iso=100..4O0', character 10 (after 'iso=100..'): 4O0 is no number", false},
    {{"date=2008-02-30"}, "character 6 (after 'date='): 2008-02-30 is no date", false},
    {{"camera!X"}, "did you mean camera!=X?", false},
    {{"Exif\\ISO>=1600"},
     "no short name or category Exif\\ISO; the nearest: Exif\\ISO感度 (iso)",
     true},
    {{"ExifISO感度>=1600"},
     "ExifISO感度; the shell removed a backslash: quote the condition, 'Exif\\ISO感度>=1600'",
     true},
    {{"EXIF=x"}, "no short name or category EXIF; the nearest: Exif;", true},
    {{"xyzzy"}, "no short name or category xyzzy; see exifac help conditions", true},
    {{"Exif\\絞り"},
     "the nearest: Exif\\絞り値 (fnumber), Exif\\絞り値(APEX) (apex-aperture)",
     true},
    {{"camra=Canon"},
     "no short name or category camra; the nearest: camera (Exif\\カメラ名)",
     true},
};

class ConditionTable : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string name = std::filesystem::temp_directory_path() / "exifac-conditions-XXXXXX";
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    folder_ = new std::string(name);
    for (const auto& [file, directives] : kFixtures) {
      std::ofstream(*folder_ + "/" + file, std::ios::binary) << directives;
    }
    Expected<std::unique_ptr<Plugin>> plugin = Plugin::load({{FAKE_PLUGIN}});
    ASSERT_TRUE(plugin) << plugin.error().message;
    plugin_ = plugin->release();
    IndexSettings settings;
    settings.paths = {*folder_};
    settings.quiet = true;
    const Expected<int> indexed = runIndex(db(), settings, *plugin_);
    ASSERT_TRUE(indexed && *indexed == 0);
  }
  static void TearDownTestSuite() {
    std::filesystem::remove_all(*folder_);
    delete plugin_;
    delete folder_;
  }

  static std::string db() { return *folder_ + "/catalogue.db"; }

  // The conditions of a row, or the error of the first that cannot be read.
  static Expected<std::vector<Condition>> conditionsOf(const std::vector<std::string>& texts) {
    std::vector<Condition> conditions;
    for (const std::string& text : texts) {
      const bool negated = text.rfind("--not ", 0) == 0;
      Expected<Condition> condition = parseCondition(negated ? text.substr(6) : text);
      if (!condition) return condition.error();
      condition->negated = negated;
      conditions.push_back(*condition);
    }
    return conditions;
  }

  static Expected<Names> fromCatalogue(const std::vector<Condition>& conditions) {
    Expected<std::unique_ptr<CatalogueReader>> reader = openForConditions(db(), conditions);
    if (!reader) return reader.error();
    Expected<std::vector<std::string>> paths = (*reader)->paths(conditions);
    if (!paths) return paths.error();
    Names names;
    for (const std::string& path : *paths) names.push_back(std::filesystem::path(path).filename());
    return names;
  }

  static Names fromRecords(const std::vector<Condition>& conditions) {
    std::vector<Input> inputs;
    for (const auto& fixture : kFixtures)
      inputs.push_back({*folder_ + "/" + fixture.first, std::nullopt, std::nullopt});
    gallery::FileSource source(*plugin_, inputs, 2, conditions);
    Names names;
    const Expected<void> read = source.eachPhoto([&](const gallery::Photo& photo) {
      names.push_back(std::filesystem::path(photo.record.path).filename());
      return Expected<void>();
    });
    EXPECT_TRUE(read);
    return names;
  }

  static std::string* folder_;
  static Plugin* plugin_;
};

std::string* ConditionTable::folder_ = nullptr;
Plugin* ConditionTable::plugin_ = nullptr;

std::string shown(const Names& names) {
  std::string text;
  for (const std::string& name : names) text += name + " ";
  return text;
}

TEST_F(ConditionTable, TheCatalogueAndTheRecordsFindTheSameFiles) {
  for (const Finds& row : kFinds) {
    const std::string what = shown(row.conditions);
    const Expected<std::vector<Condition>> conditions = conditionsOf(row.conditions);
    ASSERT_TRUE(conditions) << what << ": " << conditions.error().message;
    const Expected<Names> catalogue = fromCatalogue(*conditions);
    ASSERT_TRUE(catalogue) << what << ": " << catalogue.error().message;
    EXPECT_EQ(shown(*catalogue), shown(row.found)) << what << "in the catalogue";
    EXPECT_EQ(shown(fromRecords(*conditions)), shown(row.found)) << what << "in the records";
  }
}

TEST_F(ConditionTable, AMalformedConditionOrAnUnknownNameIsAUsageError) {
  for (const Fails& row : kFails) {
    const std::string what = shown(row.conditions);
    const Expected<std::vector<Condition>> conditions = conditionsOf(row.conditions);
    ASSERT_EQ(conditions.ok(), row.catalogueOnly) << what;
    const Error error = conditions ? fromCatalogue(*conditions).error() : conditions.error();
    EXPECT_EQ(error.kind, ErrorKind::Usage) << what;
    EXPECT_NE(error.message.find(row.error), std::string::npos) << what << ": " << error.message;
  }
}

TEST_F(ConditionTable, AListThatIsOneStoredValueIsShownWithItsCommasEscaped) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"camera=C960Z,D460Z", {"camera=C960Z\\,D460Z"}},
      {"camera!=C960Z,D460Z", {"camera!=C960Z\\,D460Z"}},
      {"camera=C960Z,NIKON D70", {}},        // no value is both
      {"camera=NIKON D70,PENTAX K10D", {}},  // each finds its file
      {"camera~C960Z,D460Z", {}},
  };
  const std::unique_ptr<CatalogueReader> reader = CatalogueReader::open(db()).value();
  for (const auto& [text, escaped] : cases) {
    EXPECT_EQ(reader->joinedValues({parseCondition(text).value()}), escaped) << text;
  }
}

}  // namespace
}  // namespace host::catalogue
