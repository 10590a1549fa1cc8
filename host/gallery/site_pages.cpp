#include "site_pages.h"

#include <algorithm>

#include "markup.h"
#include "text_encoding.h"

namespace gallery {

namespace {

// What a page may load: its stylesheet and images from the gallery's own files and the
// originals on disk; no script, no frame, no connection anywhere.
constexpr std::string_view kPolicy =
    "default-src 'none'; img-src 'self' file:; style-src 'self' file:; form-action 'none'; "
    "base-uri 'none'";

// Code page 932 text from the plug-in as page text.
std::string cp932Text(std::string_view bytes) {
  return escapeHtml(host::displayText(bytes, false));
}

// A link to `url` around markup made already.
std::string linkAround(std::string_view url, const std::string& markup) {
  return "<a href=\"" + escapeHtml(encodeUrl(url)) + "\">" + markup + "</a>";
}

std::string link(std::string_view url, std::string_view utf8Text) {
  return linkAround(url, escapeHtml(utf8Text));
}

std::string up(std::size_t depth) {
  std::string prefix;
  for (std::size_t i = 0; i < depth; ++i) prefix += "../";
  return prefix;
}

}  // namespace

std::string pageStart(std::string_view title, std::size_t depth, std::string_view heading,
                      std::string_view headingNote) {
  const std::string root = up(depth);
  std::string page =
      "<!DOCTYPE html>\n<html lang=\"ja\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"" +
      std::string(kPolicy) +
      "\">\n<meta name=\"referrer\" content=\"no-referrer\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
      escapeHtml(title) + "</title>\n<link rel=\"stylesheet\" href=\"" +
      escapeHtml(encodeUrl(root + "style.css")) + "\">\n</head>\n<body>\n<header>\n<nav>" +
      link(root + "index.html", "分類") + " " + link(root + "v/all.html", "すべての写真") +
      "</nav>\n<h1>" + escapeHtml(heading) + "</h1>\n";
  if (!headingNote.empty()) page += "<p class=\"note\">" + escapeHtml(headingNote) + "</p>\n";
  return page + "</header>\n<main>\n";
}

std::string pageEnd() {
  return "</main>\n</body>\n</html>\n";
}

std::string fileNameOf(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  return host::displayPath(slash == std::string_view::npos ? path : path.substr(slash + 1), false);
}

std::string pageName(std::string_view stem, std::size_t k) {
  return std::string(stem) + (k == 1 ? "" : "-" + std::to_string(k)) + ".html";
}

std::string pageLinks(std::string_view stem, std::size_t current, std::size_t count) {
  if (count <= 1) return {};
  // The first and last pages, and those near the current one.
  constexpr std::size_t kNear = 4;
  std::string links = "<nav class=\"pages\">";
  const auto item = [&](std::size_t k, std::string_view label) {
    links += k == current ? "<b>" + escapeHtml(label) + "</b>" : link(pageName(stem, k), label);
    links += ' ';
  };
  if (current > 1) item(current - 1, "前へ");
  bool gap = false;
  for (std::size_t k = 1; k <= count; ++k) {
    const bool near = k + kNear >= current && k <= current + kNear;
    if (k == 1 || k == count || near) {
      item(k, std::to_string(k));
      gap = false;
    } else if (!gap) {
      links += "… ";
      gap = true;
    }
  }
  if (current < count) item(current + 1, "次へ");
  links.pop_back();
  return links + "</nav>\n";
}

std::string valueItem(std::string_view href, std::string_view cp932Value, std::size_t count) {
  return "<li>" + linkAround(href, cp932Text(host::attributeValue(cp932Value))) +
         " <span class=\"n\">" + std::to_string(count) + "</span></li>\n";
}

std::string gridCell(const GridCell& cell) {
  const std::string picture = cell.thumbHref.empty()
                                  ? "<span class=\"none\">サムネイルなし</span>"
                                  : "<img src=\"" + escapeHtml(encodeUrl(cell.thumbHref)) +
                                        "\" loading=\"lazy\" decoding=\"async\" alt=\"\">";
  return "<li>" +
         linkAround(cell.pageHref,
                    picture + "<span class=\"name\">" + escapeHtml(cell.name) + "</span>") +
         "</li>\n";
}

std::string photoBody(const host::FileResult& record, std::string_view originalHref,
                      const std::vector<std::string>& valueHrefs) {
  const std::string original = escapeHtml(encodeUrl(originalHref));
  std::string body = "<div class=\"photo\">\n<figure><a href=\"" + original + "\"><img src=\"" +
                     original + "\" alt=\"" + escapeHtml(fileNameOf(record.path)) +
                     "\"></a></figure>\n";
  body += "<section class=\"record\">\n";
  if (!record.hasRecord) body += "<p>記録なし</p>\n";
  if (!record.attributes.empty()) {
    body += "<table>\n<tr><th>属性</th><th>分類</th></tr>\n";
    for (std::size_t i = 0; i < record.attributes.size(); ++i) {
      const host::Attribute& attribute = record.attributes[i];
      body += "<tr><td class=\"v\">" + cp932Text(attribute.name) + "</td><td>";
      body += attribute.catPath ? linkAround(valueHrefs[i], cp932Text(*attribute.catPath))
                                : link(valueHrefs[i], "(no category)");
      body += "</td></tr>\n";
    }
    body += "</table>\n";
  }
  if (record.comment) {
    body += "<h2>コメント</h2>\n<pre class=\"comment\">";
    for (const std::string& line : host::splitLines(*record.comment)) {
      body += cp932Text(line) + "\n";
    }
    body += "</pre>\n";
  }
  body += "<h2>ファイル</h2>\n<p class=\"path\"><a href=\"" + original + "\">" +
          escapeHtml(host::displayPath(record.path, false)) + "</a></p>\n</section>\n</div>\n";
  return body;
}

std::string_view stylesheet() {
  return R"css(body { margin: 0; font-family: "Noto Sans CJK JP", "Hiragino Sans", "Yu Gothic", sans-serif; color: #222; background: #fafafa; }
header { padding: 0.6em 1em; background: #fff; border-bottom: 1px solid #ddd; }
header nav a { margin-right: 1em; }
h1 { font-size: 1.4em; margin: 0.3em 0; white-space: pre-wrap; }
.note { margin: 0; color: #555; white-space: pre-wrap; }
main { padding: 1em; }
a { color: #0645ad; text-decoration: none; }
a:hover { text-decoration: underline; }
.n { color: #777; font-size: 0.9em; }
.tree ul { list-style: none; margin: 0.2em 0 0.2em 1.2em; padding: 0; }
.tree > ul { margin-left: 0; }
.tree summary { cursor: pointer; padding: 0.15em 0; font-weight: bold; }
.tree li { padding: 0.1em 0; }
.tree .values a { white-space: pre-wrap; }
ul.grid { list-style: none; margin: 0; padding: 0; display: flex; flex-wrap: wrap; gap: 12px; }
ul.grid li { width: 168px; }
ul.grid a { display: block; }
ul.grid img, ul.grid .none { display: block; width: 160px; height: 160px; object-fit: contain; background: #eee; border: 4px solid #fff; box-shadow: 0 1px 3px rgba(0,0,0,0.2); }
ul.grid .none { display: flex; align-items: center; justify-content: center; color: #888; font-size: 0.85em; }
ul.grid .name { display: block; margin-top: 4px; font-size: 0.85em; overflow: hidden; text-overflow: ellipsis; white-space: nowrap; }
.pages { margin: 1.2em 0; }
.pages a, .pages b { margin-right: 0.4em; }
.photo { display: flex; flex-wrap: wrap; gap: 1.5em; align-items: flex-start; }
figure { margin: 0; flex: 1 1 420px; }
figure img { display: block; max-width: 100%; max-height: 85vh; background: #eee; }
.record { flex: 1 1 360px; }
.record h2 { font-size: 1.1em; margin: 0.8em 0 0.3em 0; }
.record table { border-collapse: collapse; margin-bottom: 1em; }
.record th, .record td { text-align: left; padding: 0.25em 0.8em 0.25em 0; border-bottom: 1px solid #e4e4e4; vertical-align: top; }
.record td.v, .comment, .path { white-space: pre-wrap; overflow-wrap: anywhere; }
.comment { font-family: inherit; margin: 0 0 1em 0; }
)css";
}

}  // namespace gallery
