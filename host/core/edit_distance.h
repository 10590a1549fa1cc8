// How far apart two names are, for the suggestions of a name that is not known.
#pragma once

#include <cstddef>
#include <string_view>

namespace host {

// The fewest insertions, removals, replacements and swaps of two neighbours that turn `a` into
// `b`, counted in UTF-8 characters (a byte that starts none counts as one).
std::size_t editDistance(std::string_view a, std::string_view b);

}  // namespace host
