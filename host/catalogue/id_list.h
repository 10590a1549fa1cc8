// A file's attributes as the catalogue keeps them: the ids of its (category path, text) pairs in
// record order, as a JSON array ("[3,1,4]"), which the sqlite3 shell unpacks with json_each.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace host::catalogue {

std::string formatIdList(const std::vector<std::int64_t>& ids);

// The ids of a list that formatIdList wrote; anything but digits separates them.
std::vector<std::int64_t> parseIdList(std::string_view text);

}  // namespace host::catalogue
