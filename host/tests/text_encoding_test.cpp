#include "core/text_encoding.h"

#include <gtest/gtest.h>

#include <cctype>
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

// A text copied from the file shows as UTF-8 when it is well-formed UTF-8 beyond ASCII and not
// plausibly code page 932; the label before it, and everything else, as code page 932.
TEST(TextToUtf8, CopiedTextsInUtf8ShowAsUtf8AndTheRestAsCodePage932) {
  const std::string label = "(Exif)[\x8D\xEC\x8E\xD2\x96\xBC]:";  // [作者名]
  const std::vector<Case> cases = {
      // UTF-8 as a file's writer may put it there
      {"山田花子", "山田花子"},
      {"写真", "写真"},
      {"あい", "あい"},
      {"Müller", "Müller"},
      {"Café", "Café"},
      {"©2020 Jane", "©2020 Jane"},
      {"Photographer\xC3\xADs Mate", "Photographerís Mate"},
      {"\xF0\x9F\x93\xB7", "\xF0\x9F\x93\xB7"},  // an emoji, four bytes
      {"\xC4\xB1x", "ıx"},                       // half-width pair beside a letter
      // code page 932 as today
      {"\x8E\x52\x93\x63\x89\xD4\x8E\x71", "山田花子"},
      {"\xB6\xD2\xD7", "ｶﾒﾗ"},
      {"\xC4\xB1", "ﾄｱ"},                     // also the UTF-8 of "ı"
      {"\xC4\xB1 \xC4\xB1.", "ﾄｱ ﾄｱ."},       // beside blanks and marks only
      {"Canon EOS 40D", "Canon EOS 40D"},     // ASCII
      {"\x80\xA0\xFD", "\\x80\\xA0\\xFD"},    // invalid in both
      {"\xC0\xAF", "ﾀｯ"},                     // overlong UTF-8 is no UTF-8
      {"\xED\xA0\x80", "\xE6\x81\x9D\\x80"},  // nor a surrogate
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(valueToUtf8(c.input), c.expected) << c.input;
    EXPECT_EQ(textToUtf8(label + c.input), "(Exif)[作者名]:" + c.expected) << c.input;
    EXPECT_EQ(displayLabelled(label + c.input, true), label + c.input) << "raw is the bytes";
  }
  // The plug-in's own texts never read as UTF-8, even when they would.
  EXPECT_EQ(cp932ToUtf8("Caf\xC3\xA9"), "Caf\xEF\xBE\x83\xEF\xBD\xA9");
  EXPECT_EQ(textToUtf8("[\xC3\xA9]:\xC3\xA9x"), "[\xEF\xBE\x83\xEF\xBD\xA9]:éx");
  EXPECT_EQ(commentToUtf8("(Exif)[\x83\x52\x83\x81\x83\x93\x83\x67]:Caf\xC3\xA9\r\nM\xC3\xBCller"),
            "(Exif)[コメント]:Café\r\nMüller");
  EXPECT_EQ(displayLabelled("[a]:\x1Bx\xC3\xA9", false), "[a]:\\x1Bxé") << "controls escaped";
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

TEST(EscapeBytes, KeepsValidSequencesAndEscapesTheRest) {
  const std::vector<Case> cases = {
      {"日本 photo \xF0\x9F\x93\xB7", "日本 photo \xF0\x9F\x93\xB7"},
      {"\xFF", "\\xFF"},
      {"\xC0\xAF", "\\xC0\\xAF"},                    // overlong slash
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},           // a surrogate
      {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},  // past U+10FFFF
      {"\xE6\x97", "\\xE6\\x97"},                    // cut off
      {"\xE6\x97x", "\\xE6\\x97x"},
      {"a\tb \xC2\x9B", "a\tb \xC2\x9B"},  // controls are JSON's and CSV's own to quote
      {"a\xE2\x80\xAEgpj.exe", "a\xE2\x80\xAEgpj.exe"},  // a bidirectional override is data
  };
  for (const Case& c : cases) EXPECT_EQ(escapeBytes(c.input), c.expected) << c.input;
}

// A backslash is escaped only where it would read as an escape: followed by "x" and two hex
// digits of either case.
TEST(EscapeBytes, ABackslashThatWouldReadAsAnEscapeIsEscaped) {
  const std::vector<Case> cases = {
      {"lit\\xFF.jpg", "lit\\x5CxFF.jpg"},
      {"lit\\xff.jpg", "lit\\x5Cxff.jpg"},
      {"D:\\photos\\a.jpg", "D:\\photos\\a.jpg"},
      {"\\x4", "\\x4"},  // one digit, then the end
      {"\\xG1 \\X41 \\\\", "\\xG1 \\X41 \\\\"},
      {"\\\\x41", "\\\\x5Cx41"},  // the second backslash is the one before "x41"
  };
  for (const Case& c : cases) {
    EXPECT_EQ(escapeBytes(c.input), c.expected) << c.input;
    EXPECT_EQ(cp932ToUtf8(c.input), c.expected) << c.input;
  }
  EXPECT_EQ(cp932ToUtf8("\x95\\x41"), "表x41") << "a backslash that is a second byte";
}

TEST(DisplayPath, EscapesWhatATerminalWouldObey) {
  const std::vector<Case> cases = {
      {"a\tb\x1B[31m\x7F\r\n", "a\\x09b\\x1B[31m\\x7F\\x0D\\x0A"},
      {"\xC2\x9B[31m \xC2\x80 \xC2\x9F", "\\xC2\\x9B[31m \\xC2\\x80 \\xC2\\x9F"},  // C1
      {"山田 ok \xC2\xA0", "山田 ok \xC2\xA0"},  // U+00A0 is no control
      {"lit\\xFF.jpg \xFF", "lit\\x5CxFF.jpg \\xFF"},
      // Bidirectional embeddings, overrides and isolates, and zero-width characters, at the
      // edges of their ranges; their neighbours show as they are.
      {"a\xE2\x80\xAEgpj.exe", "a\\xE2\\x80\\xAEgpj.exe"},  // U+202E
      {"\xE2\x80\xAA \xE2\x80\xA9 \xE2\x80\xAF", "\\xE2\\x80\\xAA \xE2\x80\xA9 \xE2\x80\xAF"},
      {"\xE2\x81\xA6\xE2\x81\xA9 \xE2\x81\xA5 \xE2\x81\xAA",
       "\\xE2\\x81\\xA6\\xE2\\x81\\xA9 \xE2\x81\xA5 \xE2\x81\xAA"},  // U+2066-U+2069
      {"\xE2\x80\x8B\xE2\x80\x8F \xE2\x80\x8A \xE2\x80\x90",
       "\\xE2\\x80\\x8B\\xE2\\x80\\x8F \xE2\x80\x8A \xE2\x80\x90"},  // U+200B-U+200F
  };
  for (const Case& c : cases) {
    EXPECT_EQ(displayPath(c.input, false), c.expected) << c.input;
    EXPECT_EQ(displayPath(c.input, true), c.input) << c.input;
  }
  EXPECT_EQ(displayText("a\tb\x1B \\x41", false), "a\\x09b\\x1B \\x5Cx41");
}

// Reads every "\xNN" back as its byte.
std::string unescaped(const std::string& shown) {
  std::string bytes;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (shown.compare(i, 2, "\\x") == 0 && i + 3 < shown.size() &&
        std::isxdigit(static_cast<unsigned char>(shown[i + 2])) &&
        std::isxdigit(static_cast<unsigned char>(shown[i + 3]))) {
      bytes += static_cast<char>(std::stoi(shown.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else {
      bytes += shown[i];
    }
  }
  return bytes;
}

// What a path is shown as maps back to its bytes, however they look.
TEST(EscapeBytes, EveryPathReadsBackAsItsBytes) {
  const std::vector<std::string> paths = {
      "lit\\xFF.jpg",
      "lit\xFF.jpg",
      "\\\\xff\\",
      "\\x5C\\x5Cx41",
      "a\x1B\xC2\x9B\xE6\x97\\x9b",
      "D:\\x10\\photos\\x",
  };
  for (const std::string& path : paths) {
    EXPECT_EQ(unescaped(escapeBytes(path)), path) << path;
    EXPECT_EQ(unescaped(displayPath(path, false)), path) << path;
  }
  EXPECT_NE(escapeBytes(paths[0]), escapeBytes(paths[1]));
  EXPECT_EQ(hexOf(paths[1]), "6c6974ff2e6a7067");
}

}  // namespace
}  // namespace host
