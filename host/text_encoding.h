// The plug-in's texts are code page 932 bytes copied in part from the file, so they may hold
// anything. These turn them into UTF-8 that always shows every byte, and cut them into parts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace host {

// UTF-8 for code page 932 text; a byte that starts no valid character becomes "\xNN".
std::string cp932ToUtf8(std::string_view bytes);

// The levels of a backslash-separated category path. A backslash that is the second byte of a
// double-byte character (as in 0x95 0x5C) separates nothing.
std::vector<std::string> splitCategoryPath(std::string_view path);

// The value part of an attribute's text: what follows the first "]:" of a label that opens the
// text with "(" or "[", as in "(Exif)[label]:value"; the whole text when it has no such label. A
// "]" that is the second byte of a double-byte character closes nothing.
std::string_view attributeValue(std::string_view name);

// The lines of a CR LF-separated text.
std::vector<std::string> splitLines(std::string_view text);

// The text with every byte that is not part of valid UTF-8 as "\xNN".
std::string escapeInvalidUtf8(std::string_view text);

// The text with control characters as "\xNN", so that a terminal shows them and obeys none.
std::string escapeControls(std::string_view text);

// A file's path as a terminal should show it: invalid UTF-8 and control characters escaped, or
// with `raw` unchanged.
std::string displayPath(std::string_view path, bool raw);

// Code page 932 text as a terminal should show it: UTF-8 with odd bytes and control characters
// escaped, or with `raw` the bytes unchanged.
std::string displayText(std::string_view text, bool raw);

// The same, appended to `out`.
void appendDisplayText(std::string& out, std::string_view text, bool raw);

}  // namespace host
