#include "text_encoding.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

namespace host {

namespace {

unsigned char byteAt(std::string_view text, std::size_t i) {
  return static_cast<unsigned char>(text[i]);
}

void appendEscaped(std::string& out, unsigned char byte) {
  char escaped[5];
  std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(byte));
  out += escaped;
}

bool isHalfWidthKatakana(unsigned char byte) {
  return byte >= 0xA1 && byte <= 0xDF;
}

bool isCp932LeadByte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// Bytes of the character that starts at `i`: two after a lead byte that has a byte behind it.
std::size_t cp932CharLength(std::string_view text, std::size_t i) {
  return isCp932LeadByte(byteAt(text, i)) && i + 1 < text.size() ? 2 : 1;
}

#ifdef _WIN32

// Appends the UTF-8 of one code page 932 character; false when it is not a valid one.
bool decodeCharacter(const char* bytes, std::size_t length, std::string& out) {
  wchar_t wide[2];
  const int wideLength =
      MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, bytes, static_cast<int>(length), wide, 2);
  if (wideLength <= 0) return false;
  char utf8[8];
  const int utf8Length = WideCharToMultiByte(CP_UTF8, 0, wide, wideLength, utf8,
                                             static_cast<int>(sizeof utf8), nullptr, nullptr);
  if (utf8Length <= 0) return false;
  out.append(utf8, static_cast<std::size_t>(utf8Length));
  return true;
}

#else

class Cp932Converter {
 public:
  Cp932Converter() : handle_(iconv_open("UTF-8", "CP932")) {}
  ~Cp932Converter() {
    if (available()) iconv_close(handle_);
  }
  Cp932Converter(const Cp932Converter&) = delete;
  Cp932Converter& operator=(const Cp932Converter&) = delete;

  bool available() const { return handle_ != reinterpret_cast<iconv_t>(-1); }

  // False, as for an invalid character, when there is no converter: the tool checks for one first.
  bool convert(const char* bytes, std::size_t length, std::string& out) const {
    if (!available()) return false;
    char in[2];
    std::memcpy(in, bytes, length);
    char utf8[8];
    char* inPointer = in;
    char* outPointer = utf8;
    std::size_t inLeft = length;
    std::size_t outLeft = sizeof utf8;
    if (iconv(handle_, &inPointer, &inLeft, &outPointer, &outLeft) ==
        static_cast<std::size_t>(-1)) {
      return false;
    }
    out.append(utf8, sizeof utf8 - outLeft);
    return true;
  }

 private:
  iconv_t handle_;
};

// Called only while the table below makes a row, one thread at a time: one converter serves.
const Cp932Converter& converter() {
  static const Cp932Converter converter;
  return converter;
}

// Appends the UTF-8 of one code page 932 character; false when it is not a valid one.
bool decodeCharacter(const char* bytes, std::size_t length, std::string& out) {
  return converter().convert(bytes, length, out);
}

#endif

bool isControl(unsigned char byte) {
  return byte < 0x20 || byte == 0x7F;
}

// Characters beyond ASCII that a terminal shows as nothing or obeys: the C1 controls, U+0080 to
// U+009F, which some terminals obey as C0 ones (U+009B opens a control sequence); the zero-width
// characters and marks U+200B to U+200F; and the bidirectional embeddings, overrides and isolates
// U+202A to U+202E and U+2066 to U+2069, which reorder what follows them ("gpj.exe" shown as
// "exe.jpg").
struct CodePoints {
  char32_t first;
  char32_t last;
};
constexpr CodePoints kInvisibleOrObeyed[] = {
    {0x80, 0x9F}, {0x200B, 0x200F}, {0x202A, 0x202E}, {0x2066, 0x2069}};

// The code point of a valid UTF-8 sequence of two or three bytes; 0 for other lengths.
char32_t codePointOf(const char* utf8, std::size_t length) {
  const auto byte = [&](std::size_t k) { return static_cast<char32_t>(utf8[k] & 0x3F); };
  if (length == 2) return static_cast<char32_t>(utf8[0] & 0x1F) << 6 | byte(1);
  if (length == 3) return static_cast<char32_t>(utf8[0] & 0x0F) << 12 | byte(1) << 6 | byte(2);
  return 0;
}

bool isInvisibleOrObeyed(const char* utf8, std::size_t length) {
  const char32_t c = codePointOf(utf8, length);
  return std::any_of(std::begin(kInvisibleOrObeyed), std::end(kInvisibleOrObeyed),
                     [c](const CodePoints& range) { return c >= range.first && c <= range.last; });
}

bool isHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// A backslash at `i` followed by "x" and two hex digits would read as an escape of a byte, so it
// is escaped itself; any other backslash, as in "D:\photos\a.jpg", stays as it is.
bool startsEscapeLike(std::string_view text, std::size_t i) {
  return text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' && isHexDigit(text[i + 2]) &&
         isHexDigit(text[i + 3]);
}

// Appends each of `bytes` as "\xNN".
void appendEscapedBytes(std::string& out, std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) appendEscaped(out, byteAt(bytes, i));
}

// The UTF-8 of code page 932 characters, asked of the system's converter a row at a time (the
// characters of one lead byte, or all single bytes) and kept, since asking for each character
// as it comes would cost more than all the rest of the tool's work on a file.
class Cp932Table {
 public:
  // Appends the UTF-8 of the character of `length` bytes at `bytes`, or with `controlsEscaped`
  // and a character a terminal would hide or obey its bytes escaped; false when it is no
  // character.
  bool append(const char* bytes, std::size_t length, std::string& out, bool controlsEscaped) {
    const unsigned char lead = length == 1 ? 0 : static_cast<unsigned char>(bytes[0]);
    const Entry& entry = rowOf(lead)[static_cast<unsigned char>(bytes[length - 1])];
    if (controlsEscaped && isInvisibleOrObeyed(entry.utf8, entry.length)) {
      appendEscapedBytes(out, std::string_view(bytes, length));
    } else {
      out.append(entry.utf8, entry.length);
    }
    return entry.length > 0;
  }

 private:
  struct Entry {
    char utf8[8];
    std::uint8_t length = 0;  // 0: no valid character
  };
  using Row = std::array<Entry, 256>;

  // The row of `lead`, or with 0 (which leads nothing) that of the single bytes; made by the
  // first thread that needs it, while others wait.
  const Row& rowOf(unsigned char lead) {
    if (const Row* row = published_[lead].load(std::memory_order_acquire)) return *row;
    const std::lock_guard<std::mutex> lock(making_);
    if (!rows_[lead]) {
      rows_[lead] = makeRow(lead);
      published_[lead].store(rows_[lead].get(), std::memory_order_release);
    }
    return *rows_[lead];
  }

  // The characters `lead` and a second byte make, or without `lead` the single bytes. Of these
  // only the half-width katakana are characters: Windows takes 0x80 for U+0080, which iconv
  // refuses, and both systems show it as the byte it is.
  static std::unique_ptr<Row> makeRow(unsigned char lead) {
    auto row = std::make_unique<Row>();
    for (unsigned last = lead ? 0 : 0xA1; last <= (lead ? 0xFF : 0xDF); ++last) {
      const char character[2] = {static_cast<char>(lead), static_cast<char>(last)};
      std::string utf8;
      const bool valid =
          lead ? decodeCharacter(character, 2, utf8) : decodeCharacter(character + 1, 1, utf8);
      Entry& entry = (*row)[last];
      if (!valid || utf8.size() > sizeof entry.utf8) continue;
      std::memcpy(entry.utf8, utf8.data(), utf8.size());
      entry.length = static_cast<std::uint8_t>(utf8.size());
    }
    return row;
  }

  std::array<std::unique_ptr<Row>, 256> rows_;
  std::array<std::atomic<const Row*>, 256> published_{};
  std::mutex making_;
};

// Appends code page 932 text as UTF-8, each byte that starts no valid character as "\xNN", a
// backslash that would read as such an escape as "\x5C", and with `controlsEscaped` the bytes of
// control characters (C0, DEL, C1, zero-width and bidirectional ones) too.
void appendCp932AsUtf8(std::string& out, std::string_view bytes, bool controlsEscaped) {
  static Cp932Table table;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const unsigned char byte = byteAt(bytes, i);
    const std::size_t length = cp932CharLength(bytes, i);
    if (byte < 0x80) {
      if ((controlsEscaped && isControl(byte)) || startsEscapeLike(bytes, i)) {
        appendEscaped(out, byte);
      } else {
        out += static_cast<char>(byte);
      }
    } else if (!table.append(bytes.data() + i, length, out, controlsEscaped)) {
      // Only the first byte is given up: the next one may start a character of its own.
      appendEscaped(out, byte);
      i += 1;
      continue;
    }
    i += length;
  }
}

// Bytes of the valid UTF-8 sequence that starts at `i`, or 0.
std::size_t utf8SequenceLength(std::string_view text, std::size_t i) {
  const unsigned char lead = byteAt(text, i);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // past U+10FFFF
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    const unsigned char byte = byteAt(text, i + k);
    if (byte < (k == 1 ? low : 0x80) || byte > (k == 1 ? high : 0xBF)) return 0;
  }
  return length;
}

// Appends text meant as UTF-8, each byte that is not part of valid UTF-8 as "\xNN", a backslash
// that would read as such an escape as "\x5C", and with `controlsEscaped` the bytes of control
// characters (C0, DEL, C1, zero-width and bidirectional ones) too.
void appendUtf8Escaped(std::string& out, std::string_view text, bool controlsEscaped) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = utf8SequenceLength(text, i);
    if (length == 0) {
      appendEscaped(out, byteAt(text, i));
      i += 1;
      continue;
    }
    const bool control =
        length == 1 ? isControl(byteAt(text, i)) : isInvisibleOrObeyed(text.data() + i, length);
    if ((controlsEscaped && control) || startsEscapeLike(text, i)) {
      appendEscapedBytes(out, text.substr(i, length));
    } else {
      out.append(text.substr(i, length));
    }
    i += length;
  }
}

bool isAsciiLetterOrDigit(unsigned char byte) {
  return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
         (byte >= 'a' && byte <= 'z');
}

// Well-formed UTF-8 with at least one character beyond ASCII.
bool isUtf8BeyondAscii(std::string_view text) {
  bool beyond = false;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = utf8SequenceLength(text, i);
    if (length == 0) return false;
    beyond = beyond || length > 1;
    i += length;
  }
  return beyond;
}

// Every byte beyond ASCII a half-width katakana (a character of one byte in code page 932), none
// beside an ASCII letter or digit: a katakana word as code page 932 writes it.
bool isPlausiblyCp932(std::string_view text) {
  const auto alnumAt = [&](std::size_t i) {
    return i < text.size() && isAsciiLetterOrDigit(byteAt(text, i));
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char byte = byteAt(text, i);
    if (byte < 0x80) continue;
    if (!isHalfWidthKatakana(byte) || alnumAt(i + 1) || (i > 0 && alnumAt(i - 1))) return false;
  }
  return true;
}

// Appends a text copied from the file: as UTF-8 when it is well-formed UTF-8 beyond ASCII and
// not plausibly code page 932 (text_encoding.h), else as code page 932.
void appendCopied(std::string& out, std::string_view copied, bool controlsEscaped) {
  if (isUtf8BeyondAscii(copied) && !isPlausiblyCp932(copied)) {
    appendUtf8Escaped(out, copied, controlsEscaped);
  } else {
    appendCp932AsUtf8(out, copied, controlsEscaped);
  }
}

// Appends an attribute's text or a comment line: its label as code page 932, the rest copied.
void appendLabelled(std::string& out, std::string_view text, bool controlsEscaped) {
  const std::string_view value = attributeValue(text);
  appendCp932AsUtf8(out, text.substr(0, text.size() - value.size()), controlsEscaped);
  appendCopied(out, value, controlsEscaped);
}

// With `raw` the bytes as they are, else as `append` shows them to a terminal.
void appendShown(std::string& out, std::string_view text, bool raw,
                 void (*append)(std::string&, std::string_view, bool)) {
  if (raw) {
    out.append(text);
  } else {
    append(out, text, true);
  }
}

template <typename Append>
std::string appended(std::string_view text, const Append& append) {
  std::string out;
  out.reserve(text.size() * 3 / 2);
  append(out, text);
  return out;
}

}  // namespace

Expected<void> textConversionAvailable() {
#ifndef _WIN32
  if (!converter().available()) {
    return Error{ErrorKind::Refused, "no converter from code page 932 to UTF-8 on this system"};
  }
#endif
  return {};
}

std::string cp932ToUtf8(std::string_view bytes) {
  return appended(
      bytes, [](std::string& out, std::string_view text) { appendCp932AsUtf8(out, text, false); });
}

std::string textToUtf8(std::string_view text) {
  return appended(text,
                  [](std::string& out, std::string_view t) { appendLabelled(out, t, false); });
}

std::string valueToUtf8(std::string_view value) {
  return appended(value, [](std::string& out, std::string_view t) { appendCopied(out, t, false); });
}

std::string commentToUtf8(std::string_view comment) {
  std::string out;
  const char* between = "";
  for (const std::string& line : splitLines(comment)) {
    out += between;
    appendLabelled(out, line, false);
    between = "\r\n";
  }
  return out;
}

std::vector<std::string> splitCategoryPath(std::string_view path) {
  std::vector<std::string> levels(1);
  for (std::size_t i = 0; i < path.size();) {
    const std::size_t length = cp932CharLength(path, i);
    if (length == 1 && path[i] == '\\') {
      levels.emplace_back();
    } else {
      levels.back().append(path.substr(i, length));
    }
    i += length;
  }
  return levels;
}

std::string_view attributeValue(std::string_view name) {
  if (name.empty() || (name[0] != '(' && name[0] != '[')) return name;
  for (std::size_t i = 0; i + 1 < name.size(); i += cp932CharLength(name, i)) {
    if (name[i] == ']' && name[i + 1] == ':') return name.substr(i + 2);
  }
  return name;
}

std::vector<std::string> splitLines(std::string_view text) {
  std::vector<std::string> lines;
  for (;;) {
    const std::size_t end = text.find("\r\n");
    lines.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) return lines;
    text.remove_prefix(end + 2);
  }
}

std::string escapeBytes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  appendUtf8Escaped(out, text, false);
  return out;
}

std::string hexOf(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0x0F];
  }
  return hex;
}

std::string displayPath(std::string_view path, bool raw) {
  if (raw) return std::string(path);
  std::string out;
  out.reserve(path.size());
  appendUtf8Escaped(out, path, true);
  return out;
}

std::string displayText(std::string_view text, bool raw) {
  return appended(text, [raw](std::string& out, std::string_view t) {
    appendShown(out, t, raw, appendCp932AsUtf8);
  });
}

void appendDisplayText(std::string& out, std::string_view text, bool raw) {
  appendShown(out, text, raw, appendCp932AsUtf8);
}

std::string displayLabelled(std::string_view text, bool raw) {
  return appended(text, [raw](std::string& out, std::string_view t) {
    appendShown(out, t, raw, appendLabelled);
  });
}

void appendDisplayLabelled(std::string& out, std::string_view text, bool raw) {
  appendShown(out, text, raw, appendLabelled);
}

std::string displayValue(std::string_view value, bool raw) {
  return appended(value, [raw](std::string& out, std::string_view t) {
    appendShown(out, t, raw, appendCopied);
  });
}

}  // namespace host
