#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "gallery/site_pages.h"
#include "gallery/site_writer.h"
#include "photo_maker.h"
#include "tests/support/files.h"

namespace gallery {
namespace {

namespace fs = std::filesystem;
using thumbnail::test::cp932Of;

// Photos given as records, as a catalogue would give them.
class ListedPhotos : public PhotoSource {
 public:
  void add(const std::string& path, std::vector<host::Attribute> attributes,
           std::optional<std::string> comment = std::nullopt) {
    Photo photo;
    photo.record.path = path;
    photo.record.hasRecord = !attributes.empty() || comment;
    photo.record.attributes = std::move(attributes);
    photo.record.comment = std::move(comment);
    photo.size = 1000 + photos_.size();
    tree_.addFile(photo.record);
    photos_.push_back(std::move(photo));
  }
  host::Expected<void> eachPhoto(const Take& take) override {
    for (const Photo& photo : photos_) {
      if (host::Expected<void> taken = take(photo); !taken) return taken;
    }
    return {};
  }
  const host::CategoryTree& tree() const override { return tree_; }
  host::CategoryTree& tree() { return tree_; }

 private:
  std::vector<Photo> photos_;
  host::CategoryTree tree_;
};

host::Attribute camera(const std::string& name) {
  return {cp932Of("(Exif)[カメラ名]:") + name, cp932Of("Exif\\カメラ名")};
}

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::size_t countOf(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// The target of the page's first link whose text is `text`.
std::string hrefOf(const std::string& page, const std::string& text) {
  const std::string open = "<a href=\"";
  const std::string close = "\">" + text + "</a>";
  for (std::size_t at = page.find(open); at != std::string::npos; at = page.find(open, at + 1)) {
    const std::size_t target = at + open.size();
    const std::size_t end = page.find('"', target);
    if (end == std::string::npos) break;
    if (page.compare(end, close.size(), close) == 0) return page.substr(target, end - target);
  }
  return "";
}

// The target of the page's link with `rel`, or "" when it has none.
std::string relHref(const std::string& page, const std::string& rel) {
  const std::string open = "rel=\"" + rel + "\" href=\"";
  const std::size_t at = page.find(open);
  if (at == std::string::npos) return "";
  const std::size_t target = at + open.size();
  return page.substr(target, page.find('"', target) - target);
}

// The text of the element that starts with `open`.
std::string textAfter(const std::string& page, const std::string& open) {
  const std::size_t at = page.find(open);
  if (at == std::string::npos) return "";
  const std::size_t start = at + open.size();
  return page.substr(start, page.find('<', start) - start);
}

// A capture time's six pieces as the plug-in gives them.
std::vector<host::Attribute> takenAt(const std::array<std::string, 6>& pieces) {
  constexpr std::array<const char*, 6> kUnits = {"年", "月", "日", "時", "分", "秒"};
  std::vector<host::Attribute> record;
  for (std::size_t i = 0; i < kUnits.size(); ++i) {
    record.push_back({cp932Of("(Exif)[撮影時刻]:" + pieces[i] + kUnits[i]),
                      cp932Of(std::string("Exif\\撮影時刻\\") + kUnits[i])});
  }
  return record;
}

// The gallery at `dir`, taken as a run takes it.
host::Expected<GalleryFolder> galleryAt(const fs::path& dir) {
  return GalleryFolder::open(dir.string(), [](const std::string&) {});
}

class SiteWriterTest : public ::testing::Test {
 protected:
  fs::path dir() const { return folder_.path() / "gallery"; }
  GallerySummary write(PhotoSource& source) {
    host::Expected<GalleryFolder> gallery = galleryAt(dir());
    if (!gallery) {
      ADD_FAILURE() << gallery.error().message;
      return {};
    }
    const host::Expected<GallerySummary> summary = writeGallery(source, *gallery, 2);
    if (!summary) ADD_FAILURE() << summary.error().message;
    return summary ? *summary : GallerySummary{};
  }

  exifac::test::TempFolder folder_;
};

TEST_F(SiteWriterTest, GridsHoldAtMostAPageOfThumbnailsAndLinkTheirOtherPages) {
  ListedPhotos photos;
  for (int i = 0; i < 450; ++i) photos.add("p" + std::to_string(i) + ".jpg", {camera("Many")});
  photos.add("alone.jpg", {camera("One")});
  const GallerySummary summary = write(photos);
  EXPECT_EQ(summary.photos, 451u);
  EXPECT_EQ(summary.notShown, 451u);  // none of the files is there

  const std::string index = read(dir() / "index.html");
  const std::string many = hrefOf(index, "Many");
  ASSERT_EQ(many.substr(0, 2), "v/");
  EXPECT_NE(index.find(">Many</a> <span class=\"n\">450</span>"), std::string::npos);
  const std::string stem = many.substr(2, many.size() - 7);
  const std::size_t cells[] = {200, 200, 50};
  for (std::size_t k = 1; k <= 3; ++k) {
    const std::string page = read(dir() / "v" / pageName(stem, k));
    EXPECT_EQ(countOf(page, "<li id=\"p-"), cells[k - 1]) << k;
    // Above and below the grid, links to the other pages by number, the current one as text.
    EXPECT_EQ(countOf(page, "<nav class=\"pages\">"), 2u);
    for (std::size_t other = 1; other <= 3; ++other) {
      const std::string number = std::to_string(other);
      const std::string shown = other == k
                                    ? "<b>" + number + "</b>"
                                    : "href=\"" + pageName(stem, other) + "\">" + number + "<";
      EXPECT_EQ(countOf(page, shown), 2u) << k << ": " << shown;
    }
  }
  EXPECT_FALSE(fs::exists(dir() / "v" / pageName(stem, 4)));
  EXPECT_EQ(countOf(read(dir() / "v" / "all-3.html"), "<li id=\"p-"), 51u);
}

// Next from the first photo visits every photo once, times never going down and the undated
// last; prev retraces the walk; up names the timeline's page that lists the photo, at its cell.
TEST_F(SiteWriterTest, PhotoPagesChainInTimeOrderAndLinkUpToTheirDay) {
  ListedPhotos photos;
  for (int i = 0; i < 203; ++i) {  // more than a page of one day
    const std::string minute = std::to_string(10 + i / 60), second = std::to_string(10 + i % 50);
    photos.add("day/" + std::to_string(i) + ".jpg",
               takenAt({"2008", "05", "30", "15", minute, second}));
  }
  photos.add("<b>&'early.jpg", takenAt({"2001", "01", "02", "03", "04", "05"}));
  photos.add("late.jpg", takenAt({"2009", "12", "31", "23", "59", "59"}));
  photos.add("m13.jpg", takenAt({"2008", "13", "01", "00", "00", "00"}));
  photos.add("none.jpg", {camera("X")});
  photos.add("late.jpg", takenAt({"2009", "12", "31", "23", "59", "59"}));  // listed twice
  write(photos);

  std::map<std::string, std::string> pages;  // by file name
  for (const fs::directory_entry& entry : fs::directory_iterator(dir() / "p")) {
    pages[entry.path().filename().string()] = read(entry.path());
  }
  ASSERT_EQ(pages.size(), 207u);
  std::vector<std::string> firsts;
  for (const auto& [name, page] : pages) {
    if (relHref(page, "prev").empty()) firsts.push_back(name);
  }
  ASSERT_EQ(firsts.size(), 1u);
  std::vector<std::string> walk;
  for (std::string at = firsts[0]; !at.empty(); at = relHref(pages[at], "next")) {
    ASSERT_EQ(std::count(walk.begin(), walk.end(), at), 0) << at;
    walk.push_back(at);
  }
  ASSERT_EQ(walk.size(), pages.size());
  std::vector<std::string> back;
  for (std::string at = walk.back(); !at.empty(); at = relHref(pages[at], "prev")) {
    back.insert(back.begin(), at);
  }
  EXPECT_EQ(back, walk);

  std::string last;
  std::size_t undated = 0;
  for (const std::string& name : walk) {
    const std::string& page = pages[name];
    const std::string taken = textAfter(page, "<p class=\"note\">");
    if (taken.rfind("撮影日なし", 0) == 0) {
      ++undated;
    } else {
      EXPECT_EQ(undated, 0u) << name << " after an undated photo";
      EXPECT_LE(last, taken) << name;
      last = taken;
    }
    const std::string up = relHref(page, "up");
    const std::size_t hash = up.find('#');
    ASSERT_NE(hash, std::string::npos) << up;
    ASSERT_EQ(up.substr(0, 5), "../t/");
    const std::string listing = read(dir() / "t" / up.substr(5, hash - 5));
    EXPECT_NE(listing.find("<li id=\"" + up.substr(hash + 1) + "\"><a href=\"../p/" + name + "\""),
              std::string::npos)
        << up;
  }
  EXPECT_EQ(undated, 2u);
  // An undated photo shows the pieces it has, as written.
  EXPECT_EQ(textAfter(pages[walk[205]], "<p class=\"note\">"),
            "撮影日なし · 2008年 13月 01日 00時 00分 00秒");
  EXPECT_EQ(textAfter(pages[walk[206]], "<p class=\"note\">"), "撮影日なし");
  EXPECT_EQ(textAfter(pages[walk[0]], "<p class=\"note\">"), "2001年01月02日03時04分05秒");
  EXPECT_EQ(relHref(pages[walk[203]], "up").substr(0, 23), "../t/2008-05-30-2.html#");
  // Names in labels are text.
  EXPECT_NE(pages[walk[1]].find("← 前へ: &lt;b&gt;&amp;&#39;early.jpg</a>"), std::string::npos);

  const std::string index = read(dir() / "index.html");
  for (const char* year :
       {">2001年</a> <span class=\"n\">1</span>", ">2008年</a> <span class=\"n\">203</span>",
        ">撮影日なし</a> <span class=\"n\">2</span>"}) {
    EXPECT_NE(index.find(year), std::string::npos) << year;
  }
  EXPECT_NE(read(dir() / "t" / "2008-05.html").find(">30日</a> <span class=\"n\">203</span>"),
            std::string::npos);
  // Days and months link the one before and after with photos, plainly.
  const std::pair<const char*, const char*> steps[] = {
      {"2008-05-30.html",
       "<nav class=\"steps\"><a href=\"2001-01-02.html\">← 2001年01月02日</a> "
       "<a href=\"2009-12-31.html\">2009年12月31日 →</a></nav>"},
      {"2008-05-30-2.html", "<a href=\"2009-12-31.html\">2009年12月31日 →</a></nav>"},
      {"2009-12.html", "<nav class=\"steps\"><a href=\"2008-05.html\">← 2008年05月</a></nav>"},
  };
  for (const auto& [file, links] : steps) {
    EXPECT_NE(read(dir() / "t" / file).find(links), std::string::npos) << file;
  }
}

TEST_F(SiteWriterTest, APhotoPageShowsTheWholeRecordAndLinksTheOriginalRelatively) {
  ListedPhotos photos;
  const std::string original = (folder_.path() / "photos" / "a b#%.jpg").string();
  fs::create_directories(folder_.path() / "photos");
  ASSERT_TRUE(exifac::test::writeFile(
      original,
      thumbnail::test::photoJpeg(thumbnail::test::landscape(64, 48, 0, 1), {}, 80, false)));
  photos.add(original,
             {camera("<b>x</b>"),
              {cp932Of("(Exif)[作者名]:山田 花子"), cp932Of("Exif\\作者名")},
              {"no category \x81\x7f", std::nullopt}},
             cp932Of("(Exif)[カメラ名]:<b>x</b>\r\n(Exif)[コメント]:\r\nline & more"));
  write(photos);
  std::vector<fs::path> pages(fs::directory_iterator(dir() / "p"), {});
  ASSERT_EQ(pages.size(), 1u);
  const std::string page = read(pages[0]);
  EXPECT_NE(page.find("<a class=\"original\" href=\"../../photos/a%20b%23%25.jpg\"><img "
                      "src=\"../../photos/"
                      "a%20b%23%25.jpg\" alt=\"a b#%.jpg\"></a>"),
            std::string::npos);
  for (const char* shown :
       {"<td class=\"v\">(Exif)[カメラ名]:&lt;b&gt;x&lt;/b&gt;</td>", ">Exif\\カメラ名</a>",
        "<td class=\"v\">(Exif)[作者名]:山田 花子</td>", ">Exif\\作者名</a>",
        "<td class=\"v\">no category \\x81\\x7F</td>", ">(no category)</a>",
        "<pre class=\"comment\">(Exif)[カメラ名]:&lt;b&gt;x&lt;/b&gt;\n(Exif)[コメント]:\nline "
        "&amp; "
        "more\n</pre>",
        "<p class=\"path\">"}) {
    EXPECT_NE(page.find(shown), std::string::npos) << shown;
  }
  EXPECT_EQ(page.find("<b>"), std::string::npos);
  // Each category links to the grid of the attribute's value, which the tree links as well.
  const std::string index = read(dir() / "index.html");
  EXPECT_EQ("../" + hrefOf(index, "&lt;b&gt;x&lt;/b&gt;"), hrefOf(page, "Exif\\カメラ名"));
  EXPECT_EQ("../" + hrefOf(index, "no category \\x81\\x7F"), hrefOf(page, "(no category)"));
}

// The tree page of a library of 100,000 photos, each level of the plug-in's as full as it may
// be on the tree page itself and some fuller still: under 300 KB.
TEST_F(SiteWriterTest, TheTreePageOfALargeLibraryStaysSmall) {
  ListedPhotos photos;
  host::CategoryTree& tree = photos.tree();
  const char* levels[] = {"カメラ名",     "作者名",        "シャッタースピード",
                          "絞り値",       "ISO感度",       "撮影時刻\\年",
                          "撮影時刻\\月", "撮影時刻\\日",  "撮影時刻\\時",
                          "撮影時刻\\分", "撮影時刻\\秒",  "シャッタースピード(APEX)",
                          "絞り値(APEX)", "レンズ焦点距離"};
  for (const char* level : levels) {
    const bool crowded = std::string(level) == "作者名" || std::string(level) == "絞り値(APEX)";
    const std::size_t values = crowded ? 2500 : kValuesInTree;
    for (std::size_t v = 0; v < values; ++v) {
      tree.addCount(cp932Of(std::string("Exif\\") + level),
                    cp932Of("(Exif)[ラベル]:" + std::string(24, 'x') + std::to_string(v)),
                    100000 / values);
    }
  }
  write(photos);
  const auto size = fs::file_size(dir() / "index.html");
  EXPECT_LT(size, 300u * 1024);
  RecordProperty("tree_page_bytes", static_cast<int>(size));
  // The crowded levels have pages of their own, kValuesPerPage values each.
  const std::string index = read(dir() / "index.html");
  EXPECT_EQ(countOf(index, ">2500 件の値</a>"), 2u);
  std::size_t levelPages = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir() / "l")) {
    ++levelPages;
    EXPECT_LE(countOf(read(entry.path()), "<li><a href=\"../v/"), kValuesPerPage);
  }
  EXPECT_EQ(levelPages, 6u);
}

TEST_F(SiteWriterTest, ARerunKeepsThumbnailsInUseAndRemovesTheRestButNothingElse) {
  const fs::path photos = folder_.path() / "photos";
  fs::create_directories(photos);
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
    ASSERT_TRUE(exifac::test::writeFile(
        photos / name,
        thumbnail::test::photoJpeg(thumbnail::test::landscape(64, 48, 0, 1), {}, 80, false)));
  }
  const auto sourceOf = [&](std::vector<std::string> names) {
    ListedPhotos source;
    for (const std::string& name : names) source.add((photos / name).string(), {camera(name)});
    return source;
  };
  ListedPhotos first = sourceOf({"a.jpg", "b.jpg", "c.jpg"});
  EXPECT_EQ(write(first).made, 3u);
  ASSERT_TRUE(exifac::test::writeFile(dir() / "mine.txt", "a note of the user's"));
  ASSERT_TRUE(
      exifac::test::writeFile(dir() / "thumbs" / "Mine.jpg", "not a name of the gallery's"));

  ListedPhotos second = sourceOf({"a.jpg", "b.jpg"});
  const GallerySummary summary = write(second);
  EXPECT_EQ(summary.made, 0u);
  EXPECT_EQ(summary.kept, 2u);
  // c.jpg's thumbnail, its page and the grid of its camera.
  EXPECT_EQ(summary.removed, 3u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir() / "p"), {}), 2);
  EXPECT_TRUE(fs::exists(dir() / "mine.txt"));
  EXPECT_TRUE(fs::exists(dir() / "thumbs" / "Mine.jpg"));
}

TEST_F(SiteWriterTest, OnlyANewOrEmptyFolderOrAnEarlierGalleryIsTaken) {
  fs::create_directories(folder_.path() / "empty");
  EXPECT_TRUE(galleryAt(folder_.path() / "empty").ok());
  EXPECT_TRUE(galleryAt(folder_.path() / "new" / "deeper").ok());
  EXPECT_TRUE(galleryAt(folder_.path() / "empty").ok());  // now a gallery

  fs::create_directories(folder_.path() / "photos");
  ASSERT_TRUE(exifac::test::writeFile(folder_.path() / "photos" / "a.jpg", "a photo"));
  // A folder that is no gallery is refused; one that cannot be made is a gallery not written.
  const std::pair<fs::path, host::ErrorKind> refused[] = {
      {"photos", host::ErrorKind::Refused},
      {"photos/a.jpg", host::ErrorKind::Refused},
      {"photos/a.jpg/deeper", host::ErrorKind::NotWritten},
  };
  for (const auto& [dir, kind] : refused) {
    const host::Expected<GalleryFolder> gallery = galleryAt(folder_.path() / dir);
    ASSERT_FALSE(gallery.ok()) << dir;
    EXPECT_EQ(gallery.error().kind, kind) << dir << ": " << gallery.error().message;
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_.path() / "photos"), {}), 1);
}

// A cause comes from a decoder or an earlier run's file: text, in the cell and on the page alike.
TEST(SitePages, APlaceholderShowsItsCauseAsTextAndNoImage) {
  const std::string cause = "bad <img src=x onerror=alert(1)> & \"more\"";
  const std::string shown =
      "表示できません: bad &lt;img src=x onerror=alert(1)&gt; &amp; &quot;more&quot;";
  const std::string cell = gridCell({"k", "a.jpg", "../p/k.html", "", cause}).str();
  host::FileResult record;
  record.path = "a.jpg";
  const std::string body =
      photoBody(record, {"../a.jpg", 0, 0, "../a.jpg", false, cause}, {}).str();
  for (const std::string& markup : {cell, body}) {
    EXPECT_NE(markup.find("class=\"none\">" + shown + "<"), std::string::npos) << markup;
    EXPECT_EQ(markup.find("<img"), std::string::npos) << markup;
  }
}

}  // namespace
}  // namespace gallery
