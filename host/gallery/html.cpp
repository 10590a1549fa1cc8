/*
 * Turns tags, attributes, text and paths into strings of HTML. Text passes through escapeHtml and
 * paths through encodeUrl at the moment an Attribute, Url or Markup is made, so element() and the
 * joining functions can put the finished pieces together without looking at them again. The names
 * written for the enums come from tables that are indexed by enumerator value.
 */
#include "html.h"

#include <array>
#include <utility>

namespace gallery::html {

namespace {

// This table and those below follow the order of their enums in html.h; a name added or moved on
// one side only would shift the names after it.
constexpr std::string_view kTags[] = {
    "a",       "b",     "body", "details", "div",   "figure", "h1",  "h2",      "head",
    "header",  "html",  "li",   "main",    "nav",   "p",      "pre", "section", "span",
    "summary", "table", "td",   "th",      "title", "tr",     "ul"};
constexpr std::string_view kVoidTags[] = {"img", "link", "meta"};
constexpr std::string_view kAttrs[] = {"alt",      "charset", "class",      "content", "decoding",
                                       "download", "height",  "http-equiv", "id",      "lang",
                                       "loading",  "name",    "rel",        "width"};
constexpr std::string_view kLinkAttrs[] = {"href", "src"};
constexpr std::string_view kFlags[] = {"open"};

// The index is not checked against N. Tag::Body has the value 2 and so gives "body".
template <std::size_t N, typename Enum>
std::string_view nameOf(const std::string_view (&names)[N], Enum value) {
  return names[static_cast<std::size_t>(value)];
}

constexpr std::array<std::pair<char, std::string_view>, 5> kReferences = {{
    {'&', "&amp;"},
    {'<', "&lt;"},
    {'>', "&gt;"},
    {'"', "&quot;"},
    {'\'', "&#39;"},
}};

// Looks at each input byte once, so the "&" of a reference it has just added is not escaped again:
// "a<b" becomes "a&lt;b". Text that is already escaped does change, "&lt;" becoming "&amp;lt;", so
// it must be given raw. Bytes of multi-byte UTF-8 characters match no entry and pass unchanged.
std::string escapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    std::string_view reference;
    for (const auto& [special, replacement] : kReferences) {
      if (c == special) reference = replacement;
    }
    if (reference.empty()) {
      out += c;
    } else {
      out += reference;
    }
  }
  return out;
}

bool isUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

std::string encodeUrl(std::string_view path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(path.size());
  for (const char c : path) {
    // Where char is signed, a byte above 0x7F would be negative and index outside kHex; as
    // unsigned, 0xC3 splits into 12 and 3 and gives "%C3".
    const auto byte = static_cast<unsigned char>(c);
    if (isUnreserved(byte) || c == '/') {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    }
  }
  return out;
}

// Escapes nothing itself: the caller must pass a value that can stand between double quotes.
std::string quoted(std::string_view name, std::string_view value) {
  return " " + std::string(name) + "=\"" + std::string(value) + "\"";
}

}  // namespace

Url::Url(std::string_view path) : encoded_(encodeUrl(path)) {}
// The "#" is added between the two encoded parts because encodeUrl would turn it into "%23"; one
// inside the path is encoded and cannot start the fragment early.
Url::Url(std::string_view path, std::string_view fragment)
    : encoded_(encodeUrl(path) + "#" + encodeUrl(fragment)) {}

Attribute::Attribute(Attr name, std::string_view text)
    : markup_(quoted(nameOf(kAttrs, name), escapeHtml(text))) {}
Attribute::Attribute(Attr name, const Markup& fixedValue)
    : markup_(quoted(nameOf(kAttrs, name), fixedValue.markup_)) {}
// The encoded URL holds no character that escaping changes; it is escaped all the same, so that
// a change to the encoding cannot open the attribute.
Attribute::Attribute(LinkAttr name, const Url& url)
    : markup_(quoted(nameOf(kLinkAttrs, name), escapeHtml(url.encoded_))) {}
Attribute::Attribute(Flag name) : markup_(" " + std::string(nameOf(kFlags, name))) {}

Markup& Markup::operator+=(const Markup& more) {
  markup_ += more.markup_;
  return *this;
}

Markup operator+(Markup first, const Markup& second) {
  first += second;
  return first;
}

Markup operator""_markup(const char* literal, std::size_t size) {
  return Markup(std::string(literal, size));
}

Markup text(std::string_view utf8) {
  return Markup(escapeHtml(utf8));
}

Markup element(Tag tag, std::initializer_list<Attribute> attributes, const Markup& content) {
  const std::string_view name = nameOf(kTags, tag);
  std::string markup;
  // Room for the content, the name twice and the five characters of "<", ">", "</" and ">";
  // attributes are not counted, so the string may still grow.
  markup.reserve(content.markup_.size() + 2 * name.size() + 5);
  markup += "<";
  markup += name;
  for (const Attribute& attribute : attributes) markup += attribute.markup_;
  markup += ">";
  markup += content.markup_;
  markup += "</";
  markup += name;
  markup += ">";
  return Markup(std::move(markup));
}

Markup element(VoidTag tag, std::initializer_list<Attribute> attributes) {
  std::string markup = "<" + std::string(nameOf(kVoidTags, tag));
  for (const Attribute& attribute : attributes) markup += attribute.markup_;
  return Markup(markup + ">");
}

Markup classed(Tag tag, std::string_view className, const Markup& content) {
  return element(tag, {{Attr::Class, className}}, content);
}

Markup doctype() {
  return "<!DOCTYPE html>\n"_markup;
}

Markup newline() {
  return "\n"_markup;
}

// No parts give empty markup and a single part gets no separator.
Markup joined(const std::vector<Markup>& parts, const Markup& separator) {
  Markup all;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) all += separator;
    all += parts[i];
  }
  return all;
}

}  // namespace gallery::html
