// The parts of the gallery's pages. Every text here comes in as UTF-8 or code page 932 and goes
// out as html::text; every link as an html::Url.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/file_result.h"
#include "html.h"

namespace gallery {

// Photos a grid page holds at most; values a level page holds at most; values of one level shown
// on the tree page itself (a level with more links to its own pages instead).
constexpr std::size_t kPhotosPerPage = 200;
constexpr std::size_t kValuesPerPage = 1000;
constexpr std::size_t kValuesInTree = 100;

// A whole page `depth` folders below the gallery's own, `content` its <main>, `more` the end of
// its header.
html::Markup page(std::string_view title, std::size_t depth, std::string_view heading,
                  std::string_view headingNote, const html::Markup& content,
                  const html::Markup& more = {});

// A link to `path`, or to the fragment `fragment` of it.
html::Markup link(std::string_view path, const html::Markup& content);
html::Markup link(std::string_view path, std::string_view fragment, const html::Markup& content);

// The file name that ends a path, as UTF-8 a browser can show.
std::string fileNameOf(std::string_view path);

// Page k (from 1) of a run of pages named `stem`.html, `stem`-2.html, ...
std::string pageName(std::string_view stem, std::size_t k);

// Links to the other pages of a run of `count` pages, page `current` among them; nothing for a
// run of one page.
html::Markup pageLinks(std::string_view stem, std::size_t current, std::size_t count);

// A list item: the link to `href` named `label` (UTF-8), and a count of photos.
html::Markup countItem(std::string_view href, std::string_view label, std::size_t count);

// One value of a level, linked to its grid, with its count of photos.
html::Markup valueItem(std::string_view href, std::string_view cp932Value, std::size_t count);

// The fragment that names a photo's cell on a grid page.
std::string cellId(std::string_view photoKey);

struct GridCell {
  std::string key;          // the photo's, naming its page
  std::string name;         // UTF-8
  std::string pageHref;     // the photo's page
  std::string thumbHref;    // empty when it has no thumbnail
  std::string cause;        // why it has none (UTF-8)
  std::uint32_t width = 0;  // the thumbnail's size
  std::uint32_t height = 0;
};

html::Markup gridCell(const GridCell& cell);

// What a photo's page shows of it: its picture and the link to its original.
struct PhotoView {
  std::string pictureHref;  // the display copy, the original or the thumbnail
  std::uint32_t width = 0;  // the picture's size; 0 when it is the original's, not known
  std::uint32_t height = 0;
  std::string originalHref;  // empty: no link to the original
  bool download = false;     // the original is the gallery's copy, saved under the photo's name
  std::string notShown;      // why the photo cannot be shown, in place of it, or empty
};

// The body of a photo's page: the photo large, linked to the original, then its whole record.
// `gridHrefs` holds the link to the grid of each attribute, in the record's order.
html::Markup photoBody(const host::FileResult& record, const PhotoView& view,
                       const std::vector<std::string>& gridHrefs);

// A photo's neighbours in the gallery's order and the page above it: a page's file and
// fragment, and the label (UTF-8) of its link.
struct Neighbour {
  std::string page;
  std::string fragment;
  std::string label;
};

// The links from a photo's page along the chain: to the one before (none for the first), the
// page of its day, and the one after (none for the last).
html::Markup chainLinks(const std::optional<Neighbour>& previous, const Neighbour& up,
                        const std::optional<Neighbour>& next);

// The files every site holds with the same bytes: its stylesheet and its icon.
struct FixedFile {
  std::string_view name;
  std::string_view bytes;
};
const std::array<FixedFile, 2>& fixedFiles();

}  // namespace gallery
