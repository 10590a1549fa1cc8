// ASCII letters in any case, as short names and the ~ of conditions take them; other bytes,
// those of UTF-8 characters included, stay as they are.
#pragma once

#include <string>

namespace host {

inline char asciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline bool sameLetter(char a, char b) {
  return asciiLower(a) == asciiLower(b);
}

inline std::string asciiLowered(std::string text) {
  for (char& c : text) c = asciiLower(c);
  return text;
}

}  // namespace host
