// The plug-in's texts are code page 932 bytes copied in part from the file, so they may hold
// anything, UTF-8 that the file's writer put there included. These turn them into UTF-8 that
// always shows every byte, and cut them into parts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "expected.h"

namespace host {

// A refusal when this system cannot turn code page 932 into UTF-8: the tool checks before it
// shows any text, since without it each would show every double-byte character as escapes.
Expected<void> textConversionAvailable();

// Every form but --raw shows a text so that each "\xNN" in it stands for one byte that is not
// shown as it is: a byte that starts no valid character, a control character in the forms for a
// terminal, and a backslash that would read as the start of such an escape, that is one followed
// by "x" and two hex digits (either case), which becomes "\x5C". Any other backslash, as in
// "D:\photos\a.jpg", stays as it is.

// UTF-8 for code page 932 text, escaped as above; control characters are kept (JSON and CSV).
// For the plug-in's own texts: labels, category paths, its version.
std::string cp932ToUtf8(std::string_view bytes);

// UTF-8 for an attribute's text or a comment line: its label (as attributeValue finds it) as code
// page 932, and the rest, which the plug-in copied from the file, as UTF-8 when it is UTF-8:
// well-formed (RFC 3629) with a character beyond ASCII, unless it is plausibly code page 932
// too, that is every byte beyond ASCII a half-width katakana and none of them beside an ASCII
// letter or digit ("ﾄｱ", which is also the UTF-8 of "ı"); else as code page 932. A file's writer
// may have put either there; a Japanese word in code page 932 is almost never valid UTF-8, while
// one in UTF-8 is often valid code page 932, so UTF-8 is tried first. Escaped as above, control
// characters kept.
std::string textToUtf8(std::string_view text);

// The same for a value part alone.
std::string valueToUtf8(std::string_view value);

// A CR LF-separated comment, each line as textToUtf8 has it.
std::string commentToUtf8(std::string_view comment);

// The levels of a backslash-separated category path. A backslash that is the second byte of a
// double-byte character (as in 0x95 0x5C) separates nothing.
std::vector<std::string> splitCategoryPath(std::string_view path);

// The value part of an attribute's text: what follows the first "]:" of a label that opens the
// text with "(" or "[", as in "(Exif)[label]:value"; the whole text when it has no such label. A
// "]" that is the second byte of a double-byte character closes nothing.
std::string_view attributeValue(std::string_view name);

// The lines of a CR LF-separated text.
std::vector<std::string> splitLines(std::string_view text);

// A path (or any text meant as UTF-8) escaped as above, control characters kept (JSON and CSV).
std::string escapeBytes(std::string_view text);

// The bytes in hexadecimal, two lower-case digits a byte: the exact bytes of a path that JSON
// and CSV show escaped, from which a program finds the file again.
std::string hexOf(std::string_view bytes);

// A file's path as a terminal should show it: escaped as above, control characters (C0, DEL, the
// C1 ones U+0080 to U+009F, the zero-width U+200B to U+200F and the bidirectional U+202A to U+202E
// and U+2066 to U+2069) included, so that a terminal shows them and obeys none; or with `raw`
// unchanged.
std::string displayPath(std::string_view path, bool raw);

// Code page 932 text as a terminal should show it: UTF-8 escaped as above, control characters
// included, or with `raw` the bytes unchanged.
std::string displayText(std::string_view text, bool raw);

// The same, appended to `out`.
void appendDisplayText(std::string& out, std::string_view text, bool raw);

// An attribute's text or a comment line as a terminal should show it: as textToUtf8 has it,
// escaped as displayText escapes, or with `raw` the bytes unchanged.
std::string displayLabelled(std::string_view text, bool raw);
void appendDisplayLabelled(std::string& out, std::string_view text, bool raw);

// A value part alone, likewise.
std::string displayValue(std::string_view value, bool raw);

}  // namespace host
