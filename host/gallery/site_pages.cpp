#include "site_pages.h"

#include <algorithm>

#include "core/text_encoding.h"
#include "digest.h"
#include "gallery/icon_svg.h"
#include "gallery/keys_js.h"
#include "gallery/style_css.h"

namespace gallery {

using html::Attr;
using html::classed;
using html::element;
using html::LinkAttr;
using html::Markup;
using html::newline;
using html::Tag;
using html::text;
using html::Url;
using html::VoidTag;
using html::operator""_markup;

namespace {

// The keys' script ends nowhere but at its element's end.
static_assert(std::string_view(kKeysScriptBytes, sizeof kKeysScriptBytes).find("</") ==
              std::string_view::npos);

// What a page may load: its stylesheet and images from the gallery's own files and the
// originals on disk, and the keys' script by its digest; no other script, no frame, no
// connection anywhere.
Markup policy() {
  static const Markup kPolicy =
      "default-src 'none'; img-src 'self' file:; style-src 'self' file:; script-src 'sha256-"_markup +
      text(sha256Base64(kKeysScript)) + "'; form-action 'none'; base-uri 'none'"_markup;
  return kPolicy;
}

// Code page 932 text from the plug-in as page text.
Markup cp932Text(std::string_view bytes) {
  return text(host::displayText(bytes, false));
}

// An attribute's text or a comment line as page text, its part copied from the file as UTF-8
// when it reads as such.
Markup labelledText(std::string_view bytes) {
  return text(host::displayLabelled(bytes, false));
}

Markup meta(std::initializer_list<html::Attribute> attributes) {
  return element(VoidTag::Meta, attributes) + newline();
}

std::string up(std::size_t depth) {
  std::string prefix;
  for (std::size_t i = 0; i < depth; ++i) prefix += "../";
  return prefix;
}

Markup head(std::string_view title, const std::string& root) {
  return element(
             Tag::Head,
             newline() + meta({{Attr::Charset, "utf-8"}}) +
                 meta({{Attr::HttpEquiv, "Content-Security-Policy"}, {Attr::Content, policy()}}) +
                 meta({{Attr::Name, "referrer"}, {Attr::Content, "no-referrer"}}) +
                 meta({{Attr::Name, "viewport"},
                       {Attr::Content, "width=device-width, initial-scale=1"}}) +
                 meta({{Attr::Name, "color-scheme"}, {Attr::Content, "light dark"}}) +
                 element(Tag::Title, text(title)) + newline() +
                 element(VoidTag::Link,
                         {{Attr::Rel, "stylesheet"}, {LinkAttr::Href, Url(root + "style.css")}}) +
                 newline() +
                 // Named here, so that no browser asks a server for /favicon.ico, outside the
                 // gallery.
                 element(VoidTag::Link,
                         {{Attr::Rel, "icon"}, {LinkAttr::Href, Url(root + "icon.svg")}}) +
                 newline()) +
         newline();
}

}  // namespace

Markup link(std::string_view path, const Markup& content) {
  return element(Tag::A, {{LinkAttr::Href, Url(path)}}, content);
}

Markup link(std::string_view path, std::string_view fragment, const Markup& content) {
  return element(Tag::A, {{LinkAttr::Href, Url(path, fragment)}}, content);
}

Markup page(std::string_view title, std::size_t depth, std::string_view heading,
            std::string_view headingNote, const Markup& content, const Markup& more) {
  const std::string root = up(depth);
  Markup header =
      newline() +
      element(Tag::Nav, link(root + "index.html", text("分類")) + text(" ") +
                            link(root + "v/all.html", text("すべての写真")) + text(" ") +
                            link(root + "index.html", "years", text("撮影日"))) +
      newline() + element(Tag::H1, text(heading)) + newline();
  if (!headingNote.empty()) header += classed(Tag::P, "note", text(headingNote)) + newline();
  header += more;
  const Markup body = newline() + element(Tag::Header, header) + newline() +
                      element(Tag::Main, newline() + content) + newline() +
                      html::script(kKeysScriptBytes) + newline();
  return html::doctype() +
         element(Tag::Html, {{Attr::Lang, "ja"}},
                 newline() + head(title, root) + element(Tag::Body, body) + newline()) +
         newline();
}

std::string fileNameOf(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  return host::displayPath(slash == std::string_view::npos ? path : path.substr(slash + 1), false);
}

std::string pageName(std::string_view stem, std::size_t k) {
  return std::string(stem) + (k == 1 ? "" : "-" + std::to_string(k)) + ".html";
}

Markup pageLinks(std::string_view stem, std::size_t current, std::size_t count) {
  if (count <= 1) return {};
  // The first and last pages, and those near the current one.
  constexpr std::size_t kNear = 4;
  std::vector<Markup> items;
  const auto item = [&](std::size_t k, std::string_view label) {
    items.push_back(k == current ? element(Tag::B, text(label))
                                 : link(pageName(stem, k), text(label)));
  };
  if (current > 1) item(current - 1, "前へ");
  bool gap = false;
  for (std::size_t k = 1; k <= count; ++k) {
    const bool near = k + kNear >= current && k <= current + kNear;
    if (k == 1 || k == count || near) {
      item(k, std::to_string(k));
      gap = false;
    } else if (!gap) {
      items.push_back(text("…"));
      gap = true;
    }
  }
  if (current < count) item(current + 1, "次へ");
  return classed(Tag::Nav, "pages", html::joined(items, text(" "))) + newline();
}

Markup countItem(std::string_view href, std::string_view label, std::size_t count) {
  return element(Tag::Li, link(href, text(label)) + text(" ") +
                              classed(Tag::Span, "n", text(std::to_string(count)))) +
         newline();
}

Markup valueItem(std::string_view href, std::string_view cp932Value, std::size_t count) {
  return countItem(href, host::displayValue(host::attributeValue(cp932Value), false), count);
}

std::string cellId(std::string_view photoKey) {
  return "p-" + std::string(photoKey);
}

namespace {

Markup placeholderText(std::string_view cause) {
  return text("表示できません: " + std::string(cause));
}

}  // namespace

Markup gridCell(const GridCell& cell) {
  const Markup picture = cell.thumbHref.empty()
                             ? classed(Tag::Span, "none", placeholderText(cell.cause))
                             : element(VoidTag::Img, {{LinkAttr::Src, Url(cell.thumbHref)},
                                                      {Attr::Width, std::to_string(cell.width)},
                                                      {Attr::Height, std::to_string(cell.height)},
                                                      {Attr::Loading, "lazy"},
                                                      {Attr::Decoding, "async"},
                                                      {Attr::Alt, ""}});
  return element(Tag::Li, {{Attr::Id, cellId(cell.key)}},
                 link(cell.pageHref, picture + classed(Tag::Span, "name", text(cell.name)))) +
         newline();
}

namespace {

Markup recordTable(const host::FileResult& record, const std::vector<std::string>& gridHrefs) {
  Markup rows =
      element(Tag::Tr, element(Tag::Th, text("属性")) + element(Tag::Th, text("分類"))) + newline();
  for (std::size_t i = 0; i < record.attributes.size(); ++i) {
    const host::Attribute& attribute = record.attributes[i];
    const Markup category =
        attribute.catPath ? cp932Text(*attribute.catPath) : text("(no category)");
    rows += element(Tag::Tr, classed(Tag::Td, "v", labelledText(attribute.name)) +
                                 element(Tag::Td, link(gridHrefs[i], category))) +
            newline();
  }
  return element(Tag::Table, newline() + rows) + newline();
}

Markup comment(const std::string& cp932Comment) {
  Markup lines;
  for (const std::string& line : host::splitLines(cp932Comment))
    lines += labelledText(line) + newline();
  return element(Tag::H2, text("コメント")) + newline() + classed(Tag::Pre, "comment", lines) +
         newline();
}

}  // namespace

Markup photoBody(const host::FileResult& record, const PhotoView& view,
                 const std::vector<std::string>& gridHrefs) {
  const std::string name = fileNameOf(record.path);
  const auto original = [&](const Markup& content) {
    const Url href(view.originalHref);
    if (view.originalHref.empty()) return content;
    return view.download
               ? element(
                     Tag::A,
                     {{Attr::Class, "original"}, {LinkAttr::Href, href}, {Attr::Download, name}},
                     content)
               : element(Tag::A, {{Attr::Class, "original"}, {LinkAttr::Href, href}}, content);
  };
  const Url src(view.pictureHref);
  const Markup picture = view.width == 0
                             ? element(VoidTag::Img, {{LinkAttr::Src, src}, {Attr::Alt, name}})
                             : element(VoidTag::Img, {{LinkAttr::Src, src},
                                                      {Attr::Width, std::to_string(view.width)},
                                                      {Attr::Height, std::to_string(view.height)},
                                                      {Attr::Alt, name}});
  const Markup photo = view.notShown.empty()
                           ? original(picture)
                           : classed(Tag::P, "none", placeholderText(view.notShown));
  Markup section = newline();
  if (!record.hasRecord) section += element(Tag::P, text("記録なし")) + newline();
  if (!record.attributes.empty()) section += recordTable(record, gridHrefs);
  if (record.comment) section += comment(*record.comment);
  section += element(Tag::H2, text("ファイル")) + newline() +
             classed(Tag::P, "path", original(text(host::displayPath(record.path, false)))) +
             newline();
  return classed(Tag::Div, "photo",
                 newline() + element(Tag::Figure, photo) + newline() +
                     classed(Tag::Section, "record", section) + newline()) +
         newline();
}

Markup chainLinks(const std::optional<Neighbour>& previous, const Neighbour& up,
                  const std::optional<Neighbour>& next) {
  const auto linked = [](std::string_view rel, const Neighbour& to) {
    const Url href = to.fragment.empty() ? Url(to.page) : Url(to.page, to.fragment);
    return element(Tag::A, {{Attr::Rel, rel}, {LinkAttr::Href, href}}, text(to.label));
  };
  std::vector<Markup> links;
  if (previous) links.push_back(linked("prev", *previous));
  links.push_back(linked("up", up));
  if (next) links.push_back(linked("next", *next));
  return classed(Tag::Nav, "chain", html::joined(links, text(" "))) + newline();
}

const std::array<FixedFile, 2>& fixedFiles() {
  static constexpr std::array<FixedFile, 2> kFiles = {FixedFile{"style.css", kStylesheet},
                                                      FixedFile{"icon.svg", kIcon}};
  return kFiles;
}

}  // namespace gallery
