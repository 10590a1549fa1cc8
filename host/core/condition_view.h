// What conditions take of an attribute, from the plug-in's texts: the UTF-8 levels of its category
// path, and the UTF-8 of its value part with the number it shows. The catalogue stores the value's
// terms when it adds an attribute and splits the levels as it reads; files read now take both.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "condition.h"
#include "file_result.h"

namespace host::catalogue {

struct ValueTerms {
  std::string text;              // UTF-8 of the value part
  std::optional<double> number;  // the number the value part shows
};

// The terms of the value part of the attribute text `name` (code page 932).
ValueTerms valueTermsOf(std::string_view name);

// The levels of a category path, as AttributeView holds them; none without a path.
std::vector<std::string> levelsOf(const std::optional<std::string>& catPath);

// Whether a file's record meets every condition, as the catalogue decides it for its files.
bool recordMeets(const std::vector<Condition>& conditions, const FileResult& record);

}  // namespace host::catalogue
