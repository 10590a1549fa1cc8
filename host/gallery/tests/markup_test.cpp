#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "gallery/digest.h"
#include "gallery/html.h"

namespace gallery {
namespace {

using html::Attr;
using html::Attribute;
using html::Flag;
using html::LinkAttr;
using html::Markup;
using html::Tag;
using html::text;
using html::Url;
using html::VoidTag;
using html::operator""_markup;

// Nothing but the builder makes markup: no string, however it came to be, converts to Markup,
// and a link attribute takes a Url, which encodes the path it is made from. Text goes where
// markup does only through text(), which escapes it.
static_assert(!std::is_constructible_v<Markup, std::string>);
static_assert(!std::is_constructible_v<Markup, const char*>);
static_assert(!std::is_convertible_v<std::string, const Markup&>);
static_assert(!std::is_convertible_v<std::string_view, Url>);
static_assert(!std::is_constructible_v<Attribute, LinkAttr, std::string>);
static_assert(!std::is_constructible_v<Attribute, Attr, Url>);
static_assert(std::is_constructible_v<Attribute, Attr, std::string>);  // escaped as it goes in

// Text and attribute values leave no character that could end a text or a quoted value; links
// no character that could end a path. Bytes of code page 932 pass as they are: none of their
// second bytes is one of the five.
TEST(Markup, TextsAttributeValuesAndLinksAreEscapedAsTheyGoIn) {
  const auto inText = [](const std::string& in) { return text(in).str(); };
  const auto inValue = [](const std::string& in) {
    return html::element(VoidTag::Img, {{Attr::Alt, in}}).str();
  };
  const auto inLink = [](const std::string& in) {
    return html::element(Tag::A, {{LinkAttr::Href, Url(in)}}, {}).str();
  };
  const struct {
    std::string (*make)(const std::string&);
    std::string in, out;
  } cases[] = {
      {inText, "plain 写真 F2.8", "plain 写真 F2.8"},
      {inText, "<img src=x onerror=alert(1)>", "&lt;img src=x onerror=alert(1)&gt;"},
      {inText, "\"'><img src=y>", "&quot;&#39;&gt;&lt;img src=y&gt;"},
      {inText, "&amp; stays text", "&amp;amp; stays text"},
      {inText, std::string("a\0b", 3), std::string("a\0b", 3)},
      {inText, "\x95\x5c\x83\x7c<\x82\xa0>", "\x95\x5c\x83\x7c&lt;\x82\xa0&gt;"},
      {inValue, "a\" onload=\"x", "<img alt=\"a&quot; onload=&quot;x\">"},
      {inValue, "'&<>写", "<img alt=\"&#39;&amp;&lt;&gt;写\">"},
      {inValue, "", "<img alt=\"\">"},
      {inLink, "../photos/IMG_0001.JPG", "<a href=\"../photos/IMG_0001.JPG\"></a>"},
      {inLink, "a-b.c_d~e/f", "<a href=\"a-b.c_d~e/f\"></a>"},
      {inLink, "a b%c#d?e&f+g:h;i=j'k\"l<m>n",
       "<a href=\"a%20b%25c%23d%3Fe%26f%2Bg%3Ah%3Bi%3Dj%27k%22l%3Cm%3En\"></a>"},
      {inLink, "写.jpg", "<a href=\"%E5%86%99.jpg\"></a>"},
      {inLink, "\xff\x80\\x", "<a href=\"%FF%80%5Cx\"></a>"},
      {inLink, "javascript:alert(1)", "<a href=\"javascript%3Aalert%281%29\"></a>"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.make(c.in), c.out) << c.in;
}

// Elements nest in the order given, attributes in the order listed; an element without content
// has no end tag, a flag no value, and a fixed value from a literal is written as it is.
TEST(Markup, ElementsAndAttributesAreWrittenAsListed) {
  const struct {
    Markup made;
    std::string out;
  } cases[] = {
      {html::element(Tag::Li, html::element(Tag::B, text("1")) + "\n"_markup),
       "<li><b>1</b>\n</li>"},
      {html::element(Tag::Details, {Flag::Open}, html::element(Tag::Summary, text("s"))),
       "<details open><summary>s</summary></details>"},
      {html::element(VoidTag::Img,
                     {{LinkAttr::Src, Url("t/a b.jpg")}, {Attr::Loading, "lazy"}, {Attr::Alt, ""}}),
       "<img src=\"t/a%20b.jpg\" loading=\"lazy\" alt=\"\">"},
      {html::element(VoidTag::Meta, {{Attr::HttpEquiv, "x"}, {Attr::Content, "a 'b'"_markup}}),
       "<meta http-equiv=\"x\" content=\"a 'b'\">"},
      {html::joined({text("1"), text("<"), text("3")}, text(" ")), "1 &lt; 3"},
      {html::joined({}, text(" ")), ""},
      {html::doctype(), "<!DOCTYPE html>\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.made.str(), c.out);
}

std::string hex(const std::array<std::uint8_t, 32>& digest) {
  std::string text;
  for (const std::uint8_t byte : digest) {
    static const char kDigits[] = "0123456789abcdef";
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0xF];
  }
  return text;
}

TEST(Digest, Sha256OfTheStandardsExamplesAndAcrossBlockBoundaries) {
  const struct {
    std::string message, digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) EXPECT_EQ(hex(sha256(c.message)), c.digest) << c.message.size();
}

// As a Content-Security-Policy names a script: the 32 bytes in padded base64.
TEST(Digest, Sha256InBase64) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU="},
      {"abc", "ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0="},
  };
  for (const auto& [message, digest] : cases) EXPECT_EQ(sha256Base64(message), digest);
}

TEST(Digest, NamesKeepTheirPartsApart) {
  EXPECT_EQ(nameOf({"photo", "a"}).size(), 32u);
  EXPECT_EQ(nameOf({"photo", "a"}), nameOf({"photo", "a"}));
  EXPECT_NE(nameOf({"ab", "c"}), nameOf({"a", "bc"}));
  EXPECT_NE(nameOf({"ab"}), nameOf({"a", "b"}));
}

}  // namespace
}  // namespace gallery
