#include "id_list.h"

#include <limits>

namespace host::catalogue {

namespace {

// Reads the list's parts from the front of the text, each failure named by the byte it is at.
class IdScanner {
 public:
  explicit IdScanner(std::string_view text) : text_(text) {}

  // Passes over JSON's white space; true when `c` follows, which is then passed over too.
  bool take(char c) {
    skipSpace();
    if (at_ == text_.size() || text_[at_] != c) return false;
    ++at_;
    return true;
  }

  // A positive integer in JSON's form: no sign, no leading zero, no fraction or exponent.
  std::int64_t id() {
    skipSpace();
    if (at_ == text_.size() || text_[at_] < '1' || text_[at_] > '9') fail("a positive id expected");
    std::int64_t id = 0;
    constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
    for (; at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9'; ++at_) {
      const int digit = text_[at_] - '0';
      if (id > (most - digit) / 10) fail("the id is too large");
      id = id * 10 + digit;
    }
    return id;
  }

  void expectEnd() {
    skipSpace();
    if (at_ != text_.size()) fail("nothing may follow the list");
  }

  [[noreturn]] void fail(const std::string& what) const {
    throw IdListError("byte " + std::to_string(at_) + ": " + what);
  }

 private:
  void skipSpace() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) {
      ++at_;
    }
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

std::string formatIdList(const std::vector<std::int64_t>& ids) {
  std::string text = "[";
  for (const std::int64_t id : ids) {
    if (text.size() > 1) text += ',';
    text += std::to_string(id);
  }
  return text + ']';
}

std::vector<std::int64_t> parseIdList(std::string_view text) {
  IdScanner scan(text);
  std::vector<std::int64_t> ids;
  if (!scan.take('[')) scan.fail("'[' expected");
  if (!scan.take(']')) {
    do {
      ids.push_back(scan.id());
    } while (scan.take(','));
    if (!scan.take(']')) scan.fail("',' or ']' expected");
  }
  scan.expectEnd();
  return ids;
}

}  // namespace host::catalogue
