// Whether the names of conditions are known, and the nearest known ones when they are not.
#pragma once

#include <string>
#include <vector>

#include "condition.h"
#include "expected.h"

namespace host::catalogue {

// A usage error for the first condition whose category path is neither a short name's path (or
// a level above one) nor among `known`: it names up to three of the nearest known names, or the
// path the shell left when it removed a backslash.
Expected<void> checkNames(const std::vector<Condition>& conditions,
                          const std::vector<std::string>& known);

}  // namespace host::catalogue
