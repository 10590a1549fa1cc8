// What the host keeps of one file: copies of the plug-in's texts, taken before the record is
// released, or the reason why the file could not be read.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "expected.h"

namespace host {

struct Attribute {
  std::string name;                    // code page 932 bytes, as the plug-in gave them
  std::optional<std::string> catPath;  // absent when the plug-in gave none
};

// An attribute's identity as one string, for sets and maps: whether it has a category path, the
// path, and the text. The plug-in's texts end at their first zero byte, so a zero byte separates
// them.
inline std::string attributeKey(const Attribute& attribute) {
  std::string key = attribute.catPath ? "+" + *attribute.catPath : "-";
  return key.append(1, '\0').append(attribute.name);
}

struct FileResult {
  std::string path;
  std::optional<Error> failure;  // none when the file was read
  bool hasRecord = false;
  std::vector<Attribute> attributes;
  std::optional<std::string> comment;  // lines joined by CR LF, absent when the plug-in gave none
  std::string rendered;                // the file's part of the output, made by Report::prepare
};

}  // namespace host
