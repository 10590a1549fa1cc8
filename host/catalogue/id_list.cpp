#include "id_list.h"

namespace host::catalogue {

std::string formatIdList(const std::vector<std::int64_t>& ids) {
  std::string text = "[";
  for (const std::int64_t id : ids) {
    if (text.size() > 1) text += ',';
    text += std::to_string(id);
  }
  return text + ']';
}

std::vector<std::int64_t> parseIdList(std::string_view text) {
  std::vector<std::int64_t> ids;
  bool inNumber = false;
  for (const char c : text) {
    if (c >= '0' && c <= '9') {
      if (!inNumber) ids.push_back(0);
      ids.back() = ids.back() * 10 + (c - '0');
      inNumber = true;
    } else {
      inNumber = false;
    }
  }
  return ids;
}

}  // namespace host::catalogue
