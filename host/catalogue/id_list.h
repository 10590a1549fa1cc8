// A file's attributes as the catalogue keeps them: the ids of its (category path, text) pairs in
// record order, as a JSON array ("[3,1,4]"), which the sqlite3 shell unpacks with json_each.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace host::catalogue {

// A text that is no list of ids; what() says where it goes wrong ("byte 3: a digit expected").
struct IdListError : std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};

std::string formatIdList(const std::vector<std::int64_t>& ids);

// The ids of a list as formatIdList writes it: a JSON array of positive integer ids and nothing
// else (JSON's white space may stand between its parts). Throws IdListError for any other text.
std::vector<std::int64_t> parseIdList(std::string_view text);

}  // namespace host::catalogue
