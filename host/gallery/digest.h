// Names for the gallery's files that stay the same from run to run: a SHA-256 digest of what
// identifies each thing, so that a bookmark outlives a rerun and a thumbnail is made only once.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace gallery {

std::array<std::uint8_t, 32> sha256(std::string_view bytes);

// The SHA-256 digest of `bytes` in base64, as a Content-Security-Policy names a script.
std::string sha256Base64(std::string_view bytes);

// The first 128 bits of the digest of `parts`, each taken with its length so that no two lists
// of parts run together into the same bytes, as 32 lowercase hex digits.
std::string nameOf(std::initializer_list<std::string_view> parts);

}  // namespace gallery
