/*
 * Converts between UTF-8 and code page 932 through one small table, so the result depends on no
 * system code page or locale. Both directions search that table from the start: cp932 decodes one
 * code point at a time and looks it up by its number, while readable looks up pairs of bytes and
 * writes the code point back as UTF-8. An unknown character makes cp932 throw, whereas readable
 * turns unknown bytes into hex escapes and goes on.
 */
#include "tests/support/cp932.h"

#include <cstdint>
#include <stdexcept>

namespace exifac::test {
namespace {

// Each row pairs a code point between 0x800 and 0xFFFF with exactly two bytes; appendUtf8 and
// readable rely on both.
struct Glyph {
  char32_t codePoint;
  std::uint8_t lead;
  std::uint8_t trail;
};

// The characters of the plug-in's texts, with their code page 932 bytes.
constexpr Glyph kGlyphs[] = {
    {0x30AB, 0x83, 0x4A},  // カ
    {0x30E1, 0x83, 0x81},  // メ
    {0x30E9, 0x83, 0x89},  // ラ
    {0x540D, 0x96, 0xBC},  // 名
    {0x4F5C, 0x8D, 0xEC},  // 作
    {0x8005, 0x8E, 0xD2},  // 者
    {0x64AE, 0x8E, 0x42},  // 撮
    {0x5F71, 0x89, 0x65},  // 影
    {0x6642, 0x8E, 0x9E},  // 時
    {0x523B, 0x8D, 0x8F},  // 刻
    {0x5E74, 0x94, 0x4E},  // 年
    {0x6708, 0x8C, 0x8E},  // 月
    {0x65E5, 0x93, 0xFA},  // 日
    {0x5206, 0x95, 0xAA},  // 分
    {0x79D2, 0x95, 0x62},  // 秒
    {0x30B3, 0x83, 0x52},  // コ
    {0x30F3, 0x83, 0x93},  // ン
    {0x30C8, 0x83, 0x67},  // ト
    {0x30B7, 0x83, 0x56},  // シ
    {0x30E3, 0x83, 0x83},  // ャ
    {0x30C3, 0x83, 0x62},  // ッ
    {0x30BF, 0x83, 0x5E},  // タ
    {0x30FC, 0x81, 0x5B},  // ー
    {0x30B9, 0x83, 0x58},  // ス
    {0x30D4, 0x83, 0x73},  // ピ
    {0x30C9, 0x83, 0x68},  // ド
    {0x7D5E, 0x8D, 0x69},  // 絞
    {0x308A, 0x82, 0xE8},  // り
    {0x5024, 0x92, 0x6C},  // 値
    {0x611F, 0x8A, 0xB4},  // 感
    {0x5EA6, 0x93, 0x78},  // 度
    {0x30EC, 0x83, 0x8C},  // レ
    {0x30BA, 0x83, 0x59},  // ズ
    {0x7126, 0x8F, 0xC5},  // 焦
    {0x70B9, 0x93, 0x5F},  // 点
    {0x8DDD, 0x8B, 0x97},  // 距
    {0x96E2, 0x97, 0xA3},  // 離
    {0x63DB, 0x8A, 0xB7},  // 換
    {0x7B97, 0x8E, 0x5A},  // 算
    {0x304B, 0x82, 0xA9},  // か
    {0x3089, 0x82, 0xE7},  // ら
    {0x306E, 0x82, 0xCC},  // の
    {0x5C5E, 0x91, 0xAE},  // 属
    {0x6027, 0x90, 0xAB},  // 性
    {0x3068, 0x82, 0xC6},  // と
    {0x3092, 0x82, 0xF0},  // を
    {0x751F, 0x90, 0xB6},  // 生
    {0x6210, 0x90, 0xAC},  // 成
    {0x3059, 0x82, 0xB7},  // す
    {0x308B, 0x82, 0xE9},  // る
    {0x3002, 0x81, 0x42},  // 。
};

// Moves `i` past the sequence it decodes. Only ASCII and three-byte sequences are taken; other
// lead bytes throw, and at() throws std::out_of_range when the text ends inside a sequence.
char32_t nextCodePoint(const std::string& utf8, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(utf8.at(k)); };
  const std::uint8_t first = byte(i);
  if (first < 0x80) {
    ++i;
    return first;
  }
  if ((first & 0xF0) == 0xE0) {
    // For カ, the bytes E3 82 AB give 0x3000 + 0x80 + 0x2B = 0x30AB.
    const char32_t cp = (char32_t{first & 0x0Fu} << 12) | (char32_t{byte(i + 1) & 0x3Fu} << 6) |
                        (byte(i + 2) & 0x3Fu);
    i += 3;
    return cp;
  }
  throw std::invalid_argument("unexpected UTF-8 in a test text");
}

// Writes the three-byte form whatever `cp` is, so it must not be given ASCII.
void appendUtf8(std::string& out, char32_t cp) {
  out += static_cast<char>(0xE0 | (cp >> 12));
  out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out += static_cast<char>(0x80 | (cp & 0x3F));
}

const Glyph* glyphOf(std::uint8_t lead, std::uint8_t trail) {
  for (const Glyph& g : kGlyphs) {
    if (g.lead == lead && g.trail == trail) return &g;
  }
  return nullptr;
}

}  // namespace

std::string readable(const std::string& bytes) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<std::uint8_t>(bytes[i]);
    // A pair is tried before the ASCII test because a trail byte can look like ASCII: カ is 83 4A,
    // and 4A alone is J. The last byte has no partner and is handled alone.
    if (i + 1 < bytes.size()) {
      if (const Glyph* g = glyphOf(b, static_cast<std::uint8_t>(bytes[i + 1]))) {
        appendUtf8(out, g->codePoint);
        // Skips the trail byte; the loop's own step skips the lead.
        ++i;
        continue;
      }
    }
    if (b >= 0x20 && b < 0x7F) {
      out += static_cast<char>(b);
    } else {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
    }
  }
  return out;
}

std::string cp932(const std::string& utf8) {
  std::string out;
  // No step here, since nextCodePoint advances `i`.
  for (std::size_t i = 0; i < utf8.size();) {
    const char32_t cp = nextCodePoint(utf8, i);
    if (cp < 0x80) {
      out += static_cast<char>(cp);
      continue;
    }
    bool known = false;
    for (const Glyph& g : kGlyphs) {
      if (g.codePoint != cp) continue;
      out += static_cast<char>(g.lead);
      out += static_cast<char>(g.trail);
      known = true;
      break;
    }
    if (!known) throw std::invalid_argument("character missing from the test table");
  }
  return out;
}

}  // namespace exifac::test
