// The markup of the gallery's pages, built from a closed set of elements and attributes. Text is
// escaped and paths percent-encoded as they go in, so that nothing read from a file or a file
// name is ever taken as markup: a Markup value is made only by this builder, from a string
// literal, or from text that it escapes, and a link attribute takes only a Url.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gallery::html {

// Elements with content, and those without (their end tag is never written).
enum class Tag {
  A,
  B,
  Body,
  Details,
  Div,
  Figure,
  H1,
  H2,
  Head,
  Header,
  Html,
  Li,
  Main,
  Nav,
  P,
  Pre,
  Section,
  Span,
  Summary,
  Table,
  Td,
  Th,
  Title,
  Tr,
  Ul
};
enum class VoidTag { Img, Link, Meta };

// Attributes whose value is text; those whose value is a link; those that stand alone.
enum class Attr {
  Alt,
  Charset,
  Class,
  Content,
  Decoding,
  Download,
  Height,
  HttpEquiv,
  Id,
  Lang,
  Loading,
  Name,
  Rel,
  Width
};
enum class LinkAttr { Href, Src };
enum class Flag { Open };

class Markup;

// A relative link to a path: every byte outside the unreserved characters (letters, digits,
// - . _ ~) percent-encoded, the path separator "/" kept.
class Url {
 public:
  explicit Url(std::string_view path);
  // The path, then "#" and the fragment, each encoded.
  Url(std::string_view path, std::string_view fragment);

 private:
  friend class Attribute;
  std::string encoded_;
};

class Attribute {
 public:
  Attribute(Attr name, std::string_view text);
  // A value fixed in the program, made from a literal and written as it is.
  Attribute(Attr name, const Markup& fixedValue);
  Attribute(LinkAttr name, const Url& url);
  Attribute(Flag name);  // implicit: {Flag::Open} reads as the attribute itself

 private:
  friend Markup element(Tag, std::initializer_list<Attribute>, const Markup&);
  friend Markup element(VoidTag, std::initializer_list<Attribute>);
  std::string markup_;  // a space, the name and the quoted value
};

// A fragment of a page. No constructor takes a string: markup comes from element(), text(),
// a "..."_markup literal, or by joining other markup.
class Markup {
 public:
  Markup() = default;
  Markup& operator+=(const Markup& more);
  const std::string& str() const { return markup_; }

 private:
  explicit Markup(std::string markup) : markup_(std::move(markup)) {}
  friend class Attribute;
  friend Markup text(std::string_view);
  friend Markup element(Tag, std::initializer_list<Attribute>, const Markup&);
  friend Markup element(VoidTag, std::initializer_list<Attribute>);
  friend Markup operator""_markup(const char*, std::size_t);
  template <std::size_t N>
  friend Markup script(const char (&code)[N]);
  std::string markup_;
};

// A script element holding `code`: an array of bytes compiled into the program (as
// cmake/embed_text.cmake writes them, all N of them), never text read at run time.
template <std::size_t N>
Markup script(const char (&code)[N]) {
  return Markup("<script>" + std::string(code, N) + "</script>");
}

Markup operator+(Markup first, const Markup& second);

// Fixed markup, from a string literal only: "\n"_markup.
Markup operator""_markup(const char* literal, std::size_t size);

// UTF-8 text with & < > " ' as character references.
Markup text(std::string_view utf8);

Markup element(Tag tag, std::initializer_list<Attribute> attributes, const Markup& content);
inline Markup element(Tag tag, const Markup& content) {
  return element(tag, {}, content);
}
Markup element(VoidTag tag, std::initializer_list<Attribute> attributes);

// An element of one class.
Markup classed(Tag tag, std::string_view className, const Markup& content);

Markup doctype();

// The line break that ends a block of the page's source.
Markup newline();

// The parts one after another, `separator` between each two.
Markup joined(const std::vector<Markup>& parts, const Markup& separator);

}  // namespace gallery::html
