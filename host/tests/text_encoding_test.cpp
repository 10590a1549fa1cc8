#include "text_encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace host {
namespace {

struct Case {
  std::string input;
  std::string expected;
};

TEST(Cp932ToUtf8, ConvertsValidTextAndEscapesEveryInvalidByte) {
  const std::vector<Case> cases = {
      {"Canon EOS 40D", "Canon EOS 40D"},
      {"\x8E\x52\x93\x63", "山田"},
      {"\xB1\xB2", "ｱｲ"},                            // half-width katakana: one byte each
      {"Exif\\\x95\x5C", "Exif\\表"},                // 0x5C as a second byte
      {"\x87\x40", "①"},                             // NEC row 13
      {"\x80\xA0\xFD\xFF", "\\x80\\xA0\\xFD\\xFF"},  // bytes that start nothing
      {"\x81\x20x", "\\x81 x"},                      // a lead byte whose next byte cannot follow it
      {"ab\x81", "ab\\x81"},                         // a lead byte cut off at the end
      {"\x85\x40", "\\x85@"},                        // an unassigned pair
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(cp932ToUtf8(c.input), c.expected) << c.input;
}

TEST(SplitCategoryPath, SplitsAtBackslashesThatAreCharacters) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"Exif\\\x8E\x42\x89\x65\x8E\x9E\x8D\x8F\\\x94\x4E",
       {"Exif", "\x8E\x42\x89\x65\x8E\x9E\x8D\x8F", "\x94\x4E"}},
      {"Exif\\\x95\x5C\\x", {"Exif", "\x95\x5C", "x"}},
      {"\x83\x5C\x83\x74\x83\x67", {"\x83\x5C\x83\x74\x83\x67"}},  // "ソフト"
      {"a\\\\b\\", {"a", "", "b", ""}},
      {"Exif", {"Exif"}},
  };
  for (const auto& [path, levels] : cases) EXPECT_EQ(splitCategoryPath(path), levels) << path;
}

TEST(SplitLines, SplitsAtCrLfOnly) {
  EXPECT_EQ(splitLines("a\r\nb"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(splitLines("a"), (std::vector<std::string>{"a"}));
  EXPECT_EQ(splitLines("a\nb\rc"), (std::vector<std::string>{"a\nb\rc"}));
  EXPECT_EQ(splitLines("a\r\n\r\nb"), (std::vector<std::string>{"a", "", "b"}));
}

TEST(EscapeInvalidUtf8, KeepsValidSequencesAndEscapesTheRest) {
  const std::vector<Case> cases = {
      {"日本 photo \xF0\x9F\x93\xB7", "日本 photo \xF0\x9F\x93\xB7"},
      {"\xFF", "\\xFF"},
      {"\xC0\xAF", "\\xC0\\xAF"},                    // overlong slash
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},           // a surrogate
      {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},  // past U+10FFFF
      {"\xE6\x97", "\\xE6\\x97"},                    // cut off
      {"\xE6\x97x", "\\xE6\\x97x"},
  };
  for (const Case& c : cases) EXPECT_EQ(escapeInvalidUtf8(c.input), c.expected) << c.input;
}

TEST(EscapeControls, EscapesWhatATerminalWouldObey) {
  EXPECT_EQ(escapeControls("a\tb\x1B[31m\x7F\r\n"), "a\\x09b\\x1B[31m\\x7F\\x0D\\x0A");
  EXPECT_EQ(escapeControls("山田 ok"), "山田 ok");
}

}  // namespace
}  // namespace host
