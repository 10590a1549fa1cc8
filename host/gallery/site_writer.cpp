#include "site_writer.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <unordered_map>

#include "core/ordered_runner.h"
#include "core/text_encoding.h"
#include "digest.h"
#include "report/output.h"
#include "report/progress_bar.h"
#include "site_pages.h"
#include "thumbnail/thumbnail.h"

namespace gallery {

namespace fs = std::filesystem;
using html::classed;
using html::element;
using html::Markup;
using html::newline;
using html::Tag;
using html::text;

namespace {

// What the grids need of a photo once its own page is written.
struct Shown {
  std::string path;
  std::string name;  // UTF-8
  std::string page;
  std::string thumbnail;  // the key its thumbnail is kept under
  bool hasThumbnail = false;
};

enum class Outcome { Made, Partly, Kept, Failed, FailedBefore };

// A value of the tree: the name of its grid's pages and the photos that carry it, in order.
struct Value {
  std::string id;
  std::vector<std::uint32_t> photos;
};

std::string thumbnailFile(const std::string& key) {
  return std::string(kThumbnails) + "/" + key + ".jpg";
}
std::string failureFile(const std::string& key) {
  return std::string(kThumbnails) + "/" + key + ".none";
}

// A list of the given class, or of none when `name` is empty, its items on lines of their own.
Markup list(std::string_view name, const Markup& items) {
  return name.empty() ? element(Tag::Ul, newline() + items)
                      : classed(Tag::Ul, name, newline() + items);
}

// Level names from the root down, as a line of text.
std::string trailOf(const std::vector<std::string>& levels) {
  std::string trail;
  for (const std::string& level : levels) {
    if (!trail.empty()) trail += " › ";
    trail += host::displayText(level, false);
  }
  return trail;
}

class SiteWriter {
 public:
  SiteWriter(GalleryFolder& folder, unsigned threads)
      : folder_(folder), threads_(threads), dir_(folder.realDir()) {}

  GallerySummary write(PhotoSource& source) {
    source.eachPhoto([this](const Photo& photo) { addPhoto(photo); });
    makeThumbnails();
    const host::CategoryTree& tree = source.tree();
    summary_.photos = tree.files();
    summary_.records = tree.records();
    folder_.write("style.css", stylesheet());
    writeTree(tree);
    std::vector<std::uint32_t> everyPhoto(photos_.size());
    for (std::uint32_t i = 0; i < everyPhoto.size(); ++i) everyPhoto[i] = i;
    writeGrid("all", "すべての写真", "", everyPhoto);
    summary_.removed = folder_.finish(thumbnailFiles_);
    return summary_;
  }

 private:
  void addPhoto(const Photo& photo) {
    const host::FileResult& record = photo.record;
    const std::string absolute = resolvedPath(record.path);
    Shown shown;
    shown.path = record.path;
    shown.name = fileNameOf(record.path);
    shown.page = nameOf({"photo", absolute});
    shown.thumbnail = nameOf(
        {"thumbnail", absolute, std::to_string(photo.size), std::to_string(photo.modifiedNs)});
    const auto index = static_cast<std::uint32_t>(photos_.size());
    for (const host::Attribute* attribute : host::distinctAttributes(record)) {
      valueOf(attribute->catPath, attribute->name).photos.push_back(index);
    }
    std::vector<std::string> valueHrefs;
    for (const host::Attribute& attribute : record.attributes) {
      valueHrefs.push_back("../v/" + valueOf(attribute.catPath, attribute.name).id + ".html");
    }
    const std::string original =
        "../" + fs::path(absolute).lexically_relative(fs::path(dir_)).string();
    folder_.write(
        std::string(kPhotoPages) + "/" + shown.page + ".html",
        page(shown.name, 1, shown.name, "", photoBody(record, original, valueHrefs)).str());
    photos_.push_back(std::move(shown));
  }

  // Makes each missing thumbnail once, however often its photo is listed.
  void makeThumbnails() {
    std::vector<std::size_t> distinct;
    std::unordered_map<std::string, std::size_t> firstOf;
    for (std::size_t i = 0; i < photos_.size(); ++i) {
      if (firstOf.emplace(photos_[i].thumbnail, distinct.size()).second) distinct.push_back(i);
    }
    std::vector<Outcome> outcomes(distinct.size());
    std::vector<std::exception_ptr> errors(distinct.size());
    const auto work = [&](std::size_t k) {
      try {
        outcomes[k] = thumbnailOutcome(photos_[distinct[k]]);
      } catch (...) {
        errors[k] = std::current_exception();
      }
      return host::FileResult{};
    };
    host::ProgressBar bar(distinct.size(), host::isTerminal(stderr));
    host::runInOrder(
        distinct.size(), threads_, work, [](host::FileResult&) { return true; },
        [&](std::size_t done) { bar.update(done); });
    bar.hide();
    for (const std::exception_ptr& error : errors) {
      if (error) std::rethrow_exception(error);
    }
    for (std::size_t k = 0; k < distinct.size(); ++k) {
      count(outcomes[k]);
      const std::string& key = photos_[distinct[k]].thumbnail;
      thumbnailFiles_.insert(shows(outcomes[k]) ? thumbnailFile(key) : failureFile(key));
    }
    for (Shown& photo : photos_) photo.hasThumbnail = shows(outcomes[firstOf[photo.thumbnail]]);
  }

  static bool shows(Outcome outcome) {
    return outcome != Outcome::Failed && outcome != Outcome::FailedBefore;
  }

  Outcome thumbnailOutcome(const Shown& photo) const {
    const std::string file = thumbnailFile(photo.thumbnail);
    if (folder_.holds(file)) return Outcome::Kept;
    if (folder_.holds(failureFile(photo.thumbnail))) return Outcome::FailedBefore;
    const host::Expected<Thumbnail> made = thumbnailOfFile(photo.path);
    if (!made) {
      folder_.place(failureFile(photo.thumbnail), made.error().message + "\n");
      return Outcome::Failed;
    }
    folder_.place(file, made->jpeg);
    return made->decoded == Decoded::Partly ? Outcome::Partly : Outcome::Made;
  }

  void count(Outcome outcome) {
    switch (outcome) {
      case Outcome::Partly:
        ++summary_.partly;
        [[fallthrough]];
      case Outcome::Made:
        ++summary_.made;
        break;
      case Outcome::Kept:
        ++summary_.kept;
        break;
      case Outcome::Failed:
      case Outcome::FailedBefore:
        ++summary_.failed;
        break;
    }
  }

  void writeTree(const host::CategoryTree& tree) {
    Markup levels;
    for (const host::Category& level : tree.levels()) {
      levels += levelItem(level, {level.name}, level.name, true);
    }
    if (!tree.uncategorised().values.empty()) {
      levels += levelItem(tree.uncategorised(), {tree.uncategorised().name}, std::nullopt, true);
    }
    const std::string note = std::to_string(tree.files()) + " 枚、うち記録のあるもの " +
                             std::to_string(tree.records()) + " 枚";
    const Markup body =
        classed(Tag::Div, "tree", newline() + list("", levels) + newline()) + newline();
    folder_.write("index.html", page("分類 - exifac", 0, "分類", note, body).str());
  }

  // A level of the tree with its values and the levels below it; `catPath` is the category
  // path it stands for, absent for the attributes without one.
  Markup levelItem(const host::Category& level, const std::vector<std::string>& levels,
                   const std::optional<std::string>& catPath, bool open) {
    Markup out = element(Tag::Summary, text(host::displayText(level.name, false))) + newline();
    if (!level.values.empty()) {
      Markup items;
      if (level.values.size() <= kValuesInTree) {
        items = valueItems(level, catPath, "");
      } else {
        const std::string stem = nameOf({"level", catPath.value_or(std::string())});
        writeLevelPages(stem, level, levels, catPath);
        const html::Url pages(std::string(kLevelPages) + "/" + stem + ".html");
        items = element(Tag::Li, element(Tag::A, {{html::LinkAttr::Href, pages}},
                                         text(std::to_string(level.values.size()) + " 件の値"))) +
                newline();
      }
      out += list("values", items) + newline();
      for (const auto& [name, count] : level.values) {
        const Value& value = valueOf(catPath, name);
        writeGrid(value.id, host::displayText(host::attributeValue(name), false), trailOf(levels),
                  value.photos);
      }
    }
    if (!level.children.empty()) {
      Markup children;
      for (const host::Category& child : level.children) {
        std::vector<std::string> below = levels;
        below.push_back(child.name);
        children +=
            levelItem(child, below, catPath.value_or(std::string()) + "\\" + child.name, false);
      }
      out += list("", children) + newline();
    }
    const Markup details =
        open ? element(Tag::Details, {html::Flag::Open}, out) : element(Tag::Details, out);
    return element(Tag::Li, details) + newline();
  }

  // The values of a level as list items, the values [first, last) of them, linked from a page
  // `prefix` below the gallery's folder.
  Markup valueItems(const host::Category& level, const std::optional<std::string>& catPath,
                    const std::string& prefix, std::size_t first = 0, std::size_t last = SIZE_MAX) {
    Markup items;
    std::size_t i = 0;
    for (const auto& [name, count] : level.values) {
      if (i >= first && i < last) {
        items +=
            valueItem(prefix + std::string(kValuePages) + "/" + valueOf(catPath, name).id + ".html",
                      name, count);
      }
      ++i;
    }
    return items;
  }

  void writeLevelPages(const std::string& stem, const host::Category& level,
                       const std::vector<std::string>& levels,
                       const std::optional<std::string>& catPath) {
    const std::size_t pages = (level.values.size() + kValuesPerPage - 1) / kValuesPerPage;
    const std::string heading = host::displayText(level.name, false);
    for (std::size_t k = 1; k <= pages; ++k) {
      const Markup links = pageLinks(stem, k, pages);
      const Markup values =
          valueItems(level, catPath, "../", (k - 1) * kValuesPerPage, k * kValuesPerPage);
      const Markup content =
          links + classed(Tag::Div, "tree", list("values", values)) + newline() + links;
      folder_.write(std::string(kLevelPages) + "/" + pageName(stem, k),
                    page(heading, 1, heading, trailOf(levels), content).str());
    }
  }

  // The grid pages of a value (or of every photo): at most kPhotosPerPage thumbnails each.
  void writeGrid(const std::string& stem, const std::string& heading, const std::string& trail,
                 const std::vector<std::uint32_t>& members) {
    const std::size_t pages =
        std::max<std::size_t>(1, (members.size() + kPhotosPerPage - 1) / kPhotosPerPage);
    const std::string note =
        (trail.empty() ? "" : trail + " · ") + std::to_string(members.size()) + " 枚";
    for (std::size_t k = 1; k <= pages; ++k) {
      Markup cells;
      const std::size_t end = std::min(members.size(), k * kPhotosPerPage);
      for (std::size_t i = (k - 1) * kPhotosPerPage; i < end; ++i) {
        const Shown& photo = photos_[members[i]];
        cells +=
            gridCell({photo.name, "../" + std::string(kPhotoPages) + "/" + photo.page + ".html",
                      photo.hasThumbnail ? "../" + thumbnailFile(photo.thumbnail) : ""});
      }
      const Markup links = pageLinks(stem, k, pages);
      folder_.write(
          std::string(kValuePages) + "/" + pageName(stem, k),
          page(heading, 1, heading, note, links + list("grid", cells) + newline() + links).str());
    }
  }

  // The value that an attribute's category path and text stand for, its name made once.
  Value& valueOf(const std::optional<std::string>& catPath, const std::string& name) {
    // Texts from the plug-in hold no NUL byte: the key of one value is no other's.
    const std::string key = (catPath ? "p" + *catPath : "n") + '\0' + name;
    Value& value = values_[key];
    if (value.id.empty()) {
      value.id =
          catPath ? nameOf({"value", *catPath, name}) : nameOf({"value without a category", name});
    }
    return value;
  }

  GalleryFolder& folder_;
  const unsigned threads_;
  const std::string dir_;
  std::vector<Shown> photos_;
  std::set<std::string> thumbnailFiles_;  // the thumbnail or placeholder each photo shows
  std::unordered_map<std::string, Value> values_;
  GallerySummary summary_;
};

}  // namespace

GallerySummary writeGallery(PhotoSource& source, GalleryFolder& folder, unsigned threads) {
  return SiteWriter(folder, threads).write(source);
}

}  // namespace gallery
