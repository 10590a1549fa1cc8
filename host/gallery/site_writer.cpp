#include "site_writer.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <unordered_map>

#include "core/capture_time.h"
#include "core/ordered_runner.h"
#include "core/text_encoding.h"
#include "digest.h"
#include "grid_pages.h"
#include "photo_order.h"
#include "picture.h"
#include "report/output.h"
#include "report/progress_bar.h"
#include "site_pages.h"
#include "timeline_pages.h"

namespace gallery {

namespace fs = std::filesystem;
using host::Expected;
using namespace html;  // the markup builder, this file's vocabulary

namespace {

// A photo as the gallery shows it.
struct Shown {
  host::FileResult record;
  std::string absolute;  // the path resolved, as a page's link to it is
  std::optional<host::CaptureTime> time;
  std::string name;  // UTF-8
  std::string page;
  PictureKeys keys;  // those its pictures are kept under
  Picture picture;
  bool shows() const { return picture.shows(); }
};

// An attribute of the tree: the name of its grid's pages and the photos that carry it, in order.
struct Grid {
  std::string id;
  std::vector<std::uint32_t> photos;
};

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

// kUndatedLabel, and the capture-time pieces the record has as the tree shows them, the first of
// each in the record's order: why the photo has no date, in other words.
std::string undatedNote(const host::FileResult& record) {
  constexpr std::string_view kPieces = "Exif\\撮影時刻\\";
  std::string note(kUndatedLabel);
  std::set<std::string> seen;
  for (const host::Attribute& attribute : record.attributes) {
    if (!attribute.catPath) continue;
    const std::string path = host::cp932ToUtf8(*attribute.catPath);
    if (path.compare(0, kPieces.size(), kPieces) != 0 || !seen.insert(path).second) continue;
    note += (seen.size() == 1 ? " · " : " ") +
            host::displayValue(host::attributeValue(attribute.name), false);
  }
  return note;
}

class SiteWriter {
 public:
  SiteWriter(GalleryFolder& folder, unsigned threads, const Showing& showing)
      : folder_(folder),
        threads_(threads),
        showing_(showing),
        dir_(resolvedPath(folder.realDir())) {}

  Expected<GallerySummary> write(PhotoSource& source) {
    const Expected<void> written = writePages(source);
    if (!written) return written.error();
    const Expected<std::size_t> removed = folder_.finish(thumbnailFiles_);
    if (!removed) return removed.error();
    summary_.removed = *removed;
    return summary_;
  }

 private:
  Expected<void> writePages(PhotoSource& source) {
    std::vector<Shown> listed;
    Expected<void> added = source.eachPhoto([&](const Photo& photo) {
      listed.push_back(shownOf(photo));
      return Expected<void>();
    });
    if (!added) return added;
    placeInOrder(std::move(listed));
    if (Expected<void> made = makeThumbnails(); !made) return made;
    std::vector<std::optional<host::CaptureTime>> times;
    for (const Shown& photo : photos_) {
      times.push_back(photo.time);
      cells_.push_back(gridCell({photo.page, photo.name, "../p/" + photo.page + ".html",
                                 photo.shows() ? "../" + thumbnailFile(photo.keys.thumbnail) : "",
                                 photo.shows() ? "" : photo.picture.cause, photo.picture.width,
                                 photo.picture.height}));
    }
    const Timeline timeline(times);
    for (std::size_t i = 0; i < photos_.size(); ++i) {
      if (Expected<void> written = writePhotoPage(i, timeline); !written) return written;
    }
    const host::CategoryTree& tree = source.tree();
    summary_.photos = tree.files();
    summary_.records = tree.records();
    summary_.dated = static_cast<std::size_t>(std::count_if(
        photos_.begin(), photos_.end(), [](const Shown& photo) { return photo.time.has_value(); }));
    for (const FixedFile& file : fixedFiles()) {
      if (Expected<void> written = folder_.write(std::string(file.name), file.bytes); !written)
        return written;
    }
    if (Expected<void> index = writeTree(tree, timeline); !index) return index;
    if (Expected<void> days = writeTimeline(folder_, timeline, cells_); !days) return days;
    std::vector<std::uint32_t> everyPhoto(photos_.size());
    for (std::uint32_t i = 0; i < everyPhoto.size(); ++i) everyPhoto[i] = i;
    return writeGrid("all", "すべての写真", "", everyPhoto);
  }

  Shown shownOf(const Photo& photo) const {
    Shown shown;
    shown.record = photo.record;
    shown.absolute = resolvedPath(photo.record.path);
    shown.time = host::captureTimeOf(photo.record.attributes);
    shown.name = fileNameOf(photo.record.path);
    shown.page = nameOf({"photo", shown.absolute});
    const std::string size = std::to_string(photo.size);
    const std::string modified = std::to_string(photo.modifiedNs);
    shown.keys.thumbnail = nameOf({"thumbnail", shown.absolute, size, modified});
    shown.keys.display = nameOf(
        {"display copy", shown.absolute, size, modified, std::to_string(showing_.displaySide)});
    shown.keys.original = nameOf({"original", shown.absolute, size, modified});
    return shown;
  }

  // Keeps the photos in gallery order, and each in the grids of its attributes.
  void placeInOrder(std::vector<Shown> listed) {
    std::vector<Placing> placings;
    for (const Shown& shown : listed) {
      placings.push_back({shown.record.path, shown.absolute, shown.time});
    }
    for (const std::size_t i : galleryOrder(placings)) {
      const auto index = static_cast<std::uint32_t>(photos_.size());
      for (const host::Attribute* attribute : host::distinctAttributes(listed[i].record)) {
        gridOf(*attribute).photos.push_back(index);
      }
      photos_.push_back(std::move(listed[i]));
    }
  }

  // The photo's links along the chain, and to the page of its day.
  Markup chainOf(std::size_t i, const Timeline& timeline) const {
    const Shown& photo = photos_[i];
    const auto neighbour = [&](std::size_t at, std::string_view before, std::string_view after) {
      const Shown& other = photos_[at];
      return Neighbour{other.page + ".html", "",
                       std::string(before) + other.name + std::string(after)};
    };
    std::optional<Neighbour> previous;
    if (i > 0) previous = neighbour(i - 1, "← 前へ: ", "");
    std::optional<Neighbour> next;
    if (i + 1 < photos_.size()) next = neighbour(i + 1, "次へ: ", " →");
    const std::string day = timeline.pageOf(static_cast<std::uint32_t>(i));
    const std::string dayLabel =
        photo.time ? labelOf(*photo.time, 0) + labelOf(*photo.time, 1) + labelOf(*photo.time, 2)
                   : std::string(kUndatedLabel);
    const Neighbour up{"../" + std::string(kTimelinePages) + "/" + day, cellId(photo.page),
                       "↑ " + dayLabel};
    Markup links = chainLinks(previous, up, next);
    if (photo.time) links += dateTrail(*photo.time, day);
    return links;
  }

  Expected<void> writePhotoPage(std::size_t i, const Timeline& timeline) {
    const Shown& photo = photos_[i];
    std::vector<std::string> gridHrefs;
    for (const host::Attribute& attribute : photo.record.attributes) {
      gridHrefs.push_back("../v/" + gridOf(attribute).id + ".html");
    }
    const std::string taken = photo.time ? shownTime(*photo.time) : undatedNote(photo.record);
    return folder_.write(
        std::string(kPhotoPages) + "/" + photo.page + ".html",
        page(photo.name, 1, photo.name, taken, photoBody(photo.record, viewOf(photo), gridHrefs),
             chainOf(i, timeline))
            .str());
  }

  // What the photo's page shows: the display copy, else the original where the page links it,
  // else the thumbnail.
  PhotoView viewOf(const Shown& photo) const {
    PhotoView view;
    if (showing_.originals == Originals::Link) {
      view.originalHref =
          "../" + fs::path(photo.absolute).lexically_relative(fs::path(dir_)).string();
    } else if (showing_.originals == Originals::Copy && photo.shows()) {
      view.originalHref = "../" + originalFile(photo.keys.original);
      view.download = true;
    }
    if (!photo.shows()) {
      view.notShown = photo.picture.cause;
    } else if (showing_.displaySide != 0) {
      view = {"../" + displayFile(photo.keys.display),
              photo.picture.displayWidth,
              photo.picture.displayHeight,
              view.originalHref,
              view.download,
              ""};
    } else if (!view.originalHref.empty()) {
      view.pictureHref = view.originalHref;
    } else {
      view = {"../" + thumbnailFile(photo.keys.thumbnail),
              photo.picture.width,
              photo.picture.height,
              "",
              false,
              ""};
    }
    return view;
  }

  // Makes each missing thumbnail, and names on standard error, in gallery order, each photo
  // not shown or shown in part; stops at the first thumbnail that cannot be written.
  Expected<void> makeThumbnails() {
    // The runner holds each outcome until its turn: none before it is made.
    using Made = std::optional<Expected<Picture>>;
    const auto work = [&](std::size_t i) {
      return Made(pictureOf(folder_, photos_[i].keys, photos_[i].record.path, showing_));
    };
    host::ProgressBar bar(photos_.size(), host::isTerminal(stderr));
    std::size_t next = 0;
    Expected<void> made;
    const auto deliver = [&](Made& picture) {
      if (!*picture) {
        made = picture->error();
        return false;
      }
      Shown& photo = photos_[next++];
      photo.picture = std::move(**picture);
      count(photo.picture);
      keepFilesOf(photo);
      if (!photo.picture.cause.empty()) {
        bar.hide();
        std::fprintf(stderr, "exifac html: %s: %s: %s\n",
                     host::displayPath(photo.record.path, false).c_str(),
                     photo.shows() ? "shown in part" : "not shown",
                     host::displayPath(photo.picture.cause, false).c_str());
      }
      return true;
    };
    host::runInOrder(photos_.size(), threads_, work, deliver,
                     [&](std::size_t done) { bar.update(done); });
    bar.hide();
    return made;
  }

  // The files of the photo that its pages use.
  void keepFilesOf(const Shown& photo) {
    if (!photo.shows()) {
      if (photo.picture.outcome != Outcome::Unreadable) {
        thumbnailFiles_.insert(failureFile(photo.keys.thumbnail));
      }
      return;
    }
    thumbnailFiles_.insert(thumbnailFile(photo.keys.thumbnail));
    if (!photo.picture.cause.empty()) thumbnailFiles_.insert(partlyFile(photo.keys.thumbnail));
    if (showing_.displaySide != 0) thumbnailFiles_.insert(displayFile(photo.keys.display));
    if (showing_.originals == Originals::Copy) {
      thumbnailFiles_.insert(originalFile(photo.keys.original));
    }
  }

  void count(const Picture& picture) {
    switch (picture.outcome) {
      case Outcome::Partly:
      case Outcome::Made:
        ++summary_.made;
        break;
      case Outcome::Kept:
        ++summary_.kept;
        break;
      case Outcome::Failed:
      case Outcome::FailedBefore:
      case Outcome::Unreadable:
        ++summary_.notShown;
        break;
    }
    if (picture.shows() && !picture.cause.empty()) ++summary_.partly;
  }

  Expected<void> writeTree(const host::CategoryTree& tree, const Timeline& timeline) {
    Markup levels;
    for (const host::Category& level : tree.levels()) {
      Expected<Markup> item = levelItem(level, {level.name}, level.name, true);
      if (!item) return item.error();
      levels += *item;
    }
    if (!tree.uncategorised().values.empty()) {
      Expected<Markup> item =
          levelItem(tree.uncategorised(), {tree.uncategorised().name}, std::nullopt, true);
      if (!item) return item.error();
      levels += *item;
    }
    const std::string note = std::to_string(tree.files()) + " 枚、うち記録のあるもの " +
                             std::to_string(tree.records()) + " 枚";
    const Markup body =
        classed(Tag::Div, "front",
                newline() + yearsList(timeline) +
                    classed(Tag::Div, "tree", newline() + list("", levels) + newline()) +
                    newline()) +
        newline();
    return folder_.write("index.html", page("分類 - exifac", 0, "分類", note, body).str());
  }

  // A level of the tree with its values and the levels below it; `catPath` is the category
  // path it stands for, absent for the attributes without one. Writes the grids of its values.
  Expected<Markup> levelItem(const host::Category& level, const std::vector<std::string>& levels,
                             const std::optional<std::string>& catPath, bool open) {
    Markup out = element(Tag::Summary, text(host::displayText(level.name, false))) + newline();
    if (!level.values.empty()) {
      Markup items;
      if (level.values.size() <= kValuesInTree) {
        items = valueItems(level, catPath, "");
      } else {
        const std::string stem = nameOf({"level", catPath.value_or(std::string())});
        if (Expected<void> pages = writeLevelPages(stem, level, levels, catPath); !pages) {
          return pages.error();
        }
        const html::Url pages(std::string(kLevelPages) + "/" + stem + ".html");
        items = element(Tag::Li, element(Tag::A, {{html::LinkAttr::Href, pages}},
                                         text(std::to_string(level.values.size()) + " 件の値"))) +
                newline();
      }
      out += list("values", items) + newline();
      for (const auto& [name, count] : level.values) {
        const Grid& grid = gridOf({name, catPath});
        const Expected<void> written =
            writeGrid(grid.id, host::displayValue(host::attributeValue(name), false),
                      trailOf(levels), grid.photos);
        if (!written) return written.error();
      }
    }
    if (!level.children.empty()) {
      Markup children;
      for (const host::Category& child : level.children) {
        std::vector<std::string> below = levels;
        below.push_back(child.name);
        Expected<Markup> item =
            levelItem(child, below, catPath.value_or(std::string()) + "\\" + child.name, false);
        if (!item) return item.error();
        children += *item;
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
        items += valueItem(
            prefix + std::string(kValuePages) + "/" + gridOf({name, catPath}).id + ".html", name,
            count);
      }
      ++i;
    }
    return items;
  }

  Expected<void> writeLevelPages(const std::string& stem, const host::Category& level,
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
      const Expected<void> written =
          folder_.write(std::string(kLevelPages) + "/" + pageName(stem, k),
                        page(heading, 1, heading, trailOf(levels), content).str());
      if (!written) return written;
    }
    return {};
  }

  // The grid pages of an attribute (or of every photo): at most kPhotosPerPage thumbnails each.
  Expected<void> writeGrid(const std::string& stem, const std::string& heading,
                           const std::string& trail, const std::vector<std::uint32_t>& members) {
    const std::string note =
        (trail.empty() ? "" : trail + " · ") + std::to_string(members.size()) + " 枚";
    return writeGridRun(folder_, {kValuePages, stem, heading, note, {}}, members, cells_);
  }

  // The grid of an attribute, its pages' name made once.
  Grid& gridOf(const host::Attribute& attribute) {
    Grid& grid = grids_[host::attributeKey(attribute)];
    if (grid.id.empty()) {
      grid.id = attribute.catPath ? nameOf({"value", *attribute.catPath, attribute.name})
                                  : nameOf({"value without a category", attribute.name});
    }
    return grid;
  }

  GalleryFolder& folder_;
  const unsigned threads_;
  const Showing showing_;
  const std::string dir_;                        // absolute, as the photos' paths are resolved
  std::vector<Shown> photos_;                    // in gallery order
  std::vector<Markup> cells_;                    // the grid cell of each photo
  std::set<std::string> thumbnailFiles_;         // the pictures and placeholders the pages show
  std::unordered_map<std::string, Grid> grids_;  // by attributeKey
  GallerySummary summary_;
};

}  // namespace

Expected<GallerySummary> writeGallery(PhotoSource& source, GalleryFolder& folder, unsigned threads,
                                      const Showing& showing) {
  return SiteWriter(folder, threads, showing).write(source);
}

}  // namespace gallery
