#include <gtest/gtest.h>

#include <string>

#include "digest.h"
#include "markup.h"

namespace gallery {
namespace {

// Text goes through escapeHtml, links through encodeUrl: neither leaves a character that could
// end a text, an attribute value or a path.
TEST(Markup, TextsAndLinks) {
  const struct {
    std::string (*encode)(std::string_view);
    std::string in, out;
  } cases[] = {
      {escapeHtml, "plain 写真 F2.8", "plain 写真 F2.8"},
      {escapeHtml, "<img src=x onerror=alert(1)>", "&lt;img src=x onerror=alert(1)&gt;"},
      {escapeHtml, "\"'><img src=y>", "&quot;&#39;&gt;&lt;img src=y&gt;"},
      {escapeHtml, "&amp; stays text", "&amp;amp; stays text"},
      {escapeHtml, std::string("a\0b", 3), std::string("a\0b", 3)},
      {encodeUrl, "../photos/IMG_0001.JPG", "../photos/IMG_0001.JPG"},
      {encodeUrl, "a-b.c_d~e/f", "a-b.c_d~e/f"},
      {encodeUrl, "a b%c#d?e&f+g:h;i=j'k\"l<m>n",
       "a%20b%25c%23d%3Fe%26f%2Bg%3Ah%3Bi%3Dj%27k%22l%3Cm%3En"},
      {encodeUrl, "写.jpg", "%E5%86%99.jpg"},
      {encodeUrl, "\xff\x80\\x", "%FF%80%5Cx"},
      {encodeUrl, "javascript:alert(1)", "javascript%3Aalert%281%29"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.encode(c.in), c.out) << c.in;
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

TEST(Digest, NamesKeepTheirPartsApart) {
  EXPECT_EQ(nameOf({"photo", "a"}).size(), 32u);
  EXPECT_EQ(nameOf({"photo", "a"}), nameOf({"photo", "a"}));
  EXPECT_NE(nameOf({"ab", "c"}), nameOf({"a", "bc"}));
  EXPECT_NE(nameOf({"ab"}), nameOf({"a", "b"}));
}

}  // namespace
}  // namespace gallery
