#include "id_list.h"

#include <limits>
#include <optional>

namespace host::catalogue {

namespace {

// Reads the list's parts from the front of the text, the first failure named by the byte it is
// at; once failed, it takes nothing more.
class IdScanner {
 public:
  explicit IdScanner(std::string_view text) : text_(text) {}

  // Passes over JSON's white space; true when `c` follows, which is then passed over too.
  bool take(char c) {
    if (failure_) return false;
    skipSpace();
    if (at_ == text_.size() || text_[at_] != c) return false;
    ++at_;
    return true;
  }

  // A positive integer in JSON's form: no sign, no leading zero, no fraction or exponent.
  std::int64_t id() {
    skipSpace();
    if (at_ == text_.size() || text_[at_] < '1' || text_[at_] > '9') {
      fail("a positive id expected");
      return 0;
    }
    std::int64_t id = 0;
    constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
    for (; at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9'; ++at_) {
      const int digit = text_[at_] - '0';
      if (id > (most - digit) / 10) {
        fail("the id is too large");
        return 0;
      }
      id = id * 10 + digit;
    }
    return id;
  }

  void expectEnd() {
    skipSpace();
    if (at_ != text_.size()) fail("nothing may follow the list");
  }

  void fail(const std::string& what) {
    if (!failure_) failure_ = "byte " + std::to_string(at_) + ": " + what;
  }

  const std::optional<std::string>& failure() const { return failure_; }

 private:
  void skipSpace() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) {
      ++at_;
    }
  }

  std::string_view text_;
  std::size_t at_ = 0;
  std::optional<std::string> failure_;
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

Expected<std::vector<std::int64_t>> parseIdList(std::string_view text) {
  IdScanner scan(text);
  std::vector<std::int64_t> ids;
  if (!scan.take('[')) {
    scan.fail("'[' expected");
  } else if (!scan.take(']')) {
    do {
      ids.push_back(scan.id());
    } while (scan.take(','));
    if (!scan.take(']')) scan.fail("',' or ']' expected");
  }
  scan.expectEnd();
  if (scan.failure()) return Error{ErrorKind::Refused, *scan.failure()};
  return ids;
}

}  // namespace host::catalogue
