// A file's attributes as the catalogue keeps them: the ids of its (category path, text) pairs in
// record order, as a JSON array ("[3,1,4]"), which the sqlite3 shell unpacks with json_each.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/expected.h"

namespace host::catalogue {

std::string formatIdList(const std::vector<std::int64_t>& ids);

// The ids of a list as formatIdList writes it: a JSON array of positive integer ids and nothing
// else (JSON's white space may stand between its parts). Any other text is refused, the message
// saying where it goes wrong ("byte 3: a positive id expected").
Expected<std::vector<std::int64_t>> parseIdList(std::string_view text);

}  // namespace host::catalogue
