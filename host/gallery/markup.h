// The two ways text reaches a page. Every text from a file or a file name goes through
// escapeHtml, every link through encodeUrl, so that none of it is ever taken as markup.
#pragma once

#include <string>
#include <string_view>

namespace gallery {

// UTF-8 text with & < > " ' as character references: safe between tags and inside a quoted
// attribute value alike.
std::string escapeHtml(std::string_view text);

// A relative URL of a path: every byte outside the unreserved characters (letters, digits,
// - . _ ~) percent-encoded, the path separator "/" kept.
std::string encodeUrl(std::string_view path);

}  // namespace gallery
