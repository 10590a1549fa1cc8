// Reading a condition's text: its name, its operator and its list of values, each checked against
// what the name compares as, with errors that name the character where the text breaks.
#include <array>

#include "capture_time.h"
#include "condition.h"
#include "value_number.h"

namespace host::catalogue {

namespace {

// A spelling and the comparison it sets; readOperator takes the first row that fits.
struct Operator {
  std::string_view text;
  Comparison comparison;
};

// Two-character operators first, so that "<=" is not read as "<" and a value "=...".
constexpr Operator kOperators[] = {
    {"!=", Comparison::NotEqual},
    {"<=", Comparison::LessOrEqual},
    {">=", Comparison::GreaterOrEqual},
    {"=", Comparison::Equal},
    {"<", Comparison::Less},
    {">", Comparison::Greater},
    {"~", Comparison::Contains},
};

// Operators written the wrong way round or twice, and the one meant.
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kMistakes = {{
    {"==", "="},
    {"=>", ">="},
    {"=<", "<="},
    {"<==", "<="},
    {">==", ">="},
}};

// Units a number may be written with, as values show them.
constexpr std::array<std::string_view, 8> kUnits = {"秒", "mm", "年", "月", "日", "時", "分", "s"};

// A member of the list as written, from byte `at` of the condition.
struct Written {
  // The bytes exactly as written, backslashes included, so that an index into raw plus `at` is a
  // position in the condition. The text in member has its escapes resolved and may be shorter.
  std::string raw;
  std::size_t at = 0;
  Member member;
};

// Strips spaces only; a text of nothing but spaces gives an empty view.
std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool digit(char c) {
  return c >= '0' && c <= '9';
}

// A number as a value shows it: 2.8, F2.8, 1/125秒, 135.0 mm, 2008年.
std::optional<double> numberWritten(std::string_view text) {
  text = trimmed(text);
  for (const std::string_view unit : kUnits) {
    // Takes off one unit at most and never the whole text: 135.0 mm becomes 135.0 after the second
    // trim, while mm alone is left as it is.
    if (text.size() > unit.size() && text.substr(text.size() - unit.size()) == unit) {
      text = trimmed(text.substr(0, text.size() - unit.size()));
      break;
    }
  }
  // The F goes only when a digit follows: F2.8 becomes 2.8.
  if (text.size() > 1 && (text[0] == 'F' || text[0] == 'f') && digit(text[1])) {
    text.remove_prefix(1);
  }
  return numberOperand(text);
}

// Digits at `at` of `text`, exactly `count` of them, moving `at` past them.
std::optional<int> digitsAt(std::string_view text, std::size_t& at, std::size_t count) {
  // On failure `at` stays where it was; it moves only once all the digits are read.
  if (text.size() < at + count) return std::nullopt;
  int number = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (!digit(text[i])) return std::nullopt;
    number = number * 10 + (text[i] - '0');
  }
  at += count;
  return number;
}

// The first and the last second of a date as written: 2008, 2008-05, 2008-05-30, each with
// T15, T15:56 or T15:56:01.
std::optional<std::pair<std::string, std::string>> periodOf(std::string_view text) {
  // Both ends start at the extremes of the year, and each field given overwrites both, so whatever
  // is left out spans its full range. Day 0 in `last` marks a day not given, which is filled in
  // when the month is known.
  CaptureTime first{0, 1, 1, 0, 0, 0};
  std::size_t at = 0;
  const std::optional<int> year = digitsAt(text, at, 4);
  if (!year || *year < 1) return std::nullopt;
  first.year = *year;
  CaptureTime last{*year, 12, 0, 23, 59, 59};
  struct Field {
    char before;
    int CaptureTime::*field;
    int least;
    int most;
  };
  constexpr std::array<Field, 5> kFields = {{{'-', &CaptureTime::month, 1, 12},
                                             {'-', &CaptureTime::day, 1, 31},
                                             {'T', &CaptureTime::hour, 0, 23},
                                             {':', &CaptureTime::minute, 0, 59},
                                             {':', &CaptureTime::second, 0, 59}}};
  bool dayGiven = false;
  for (const Field& field : kFields) {
    // Fields can be left out only from the end: a separator out of turn refuses the date, as in
    // 2008T15.
    if (at == text.size()) break;
    if (text[at] != field.before || (field.before == 'T' && !dayGiven)) return std::nullopt;
    ++at;
    const std::optional<int> number = digitsAt(text, at, 2);
    if (!number || *number < field.least || *number > field.most) return std::nullopt;
    first.*field.field = last.*field.field = *number;
    dayGiven = dayGiven || field.field == &CaptureTime::day;
  }
  // Refuses anything after the seconds, such as a trailing Z.
  if (at != text.size()) return std::nullopt;
  // Without a month, first.month is 1, and January's 31 days also fit the December held in `last`.
  // 2008-02 ends on the 29th, whereas 2009-02-29 is refused.
  const int days = daysInMonth(first.year, first.month);
  if (first.day > days) return std::nullopt;
  if (last.day == 0) last.day = days;
  return std::make_pair(sortableText(first), sortableText(last));
}

// Reads the text from left to right: parse takes the name, readOperator sets the comparison,
// readList splits the values and readMember turns each into a text, a number range or a date
// range. The steps share condition_, and later ones depend on the kind and comparison set by
// earlier ones, so their order matters. parse moves condition_ out, so an object serves for one
// call. Positions are byte offsets into text_ until error converts them to characters.
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  Expected<Condition> parse();

 private:
  // A usage error at byte `at` of the text.
  Error error(std::size_t at, const std::string& what) const;
  // What the name takes, for the errors: "iso takes numbers: iso=100..400".
  std::string takes() const;
  bool startsValue(std::string_view wrong, std::string_view after) const;
  Expected<std::size_t> readOperator(std::size_t at);
  Expected<std::vector<Written>> readList(std::size_t at) const;
  Expected<Member> readMember(const Written& written) const;
  Expected<Member> readRange(const Written& written, std::size_t dots) const;
  // One bound of a number or date member: its range as a single value compares.
  Expected<Member> readBound(std::string_view raw, std::size_t at, Comparison comparison) const;

  // Only a view: the caller's text must outlive the parser.
  std::string_view text_;
  std::string name_;
  // Null when the name is no short name and is therefore taken as a category path.
  const ShortName* short_ = nullptr;
  Condition condition_;
};

Error Parser::error(std::size_t at, const std::string& what) const {
  std::size_t character = 1;
  for (std::size_t i = 0; i < at && i < text_.size(); ++i) {
    // Counts the bytes that begin a UTF-8 character: in 年=x an error at byte 3 reports character
    // 2.
    character += (static_cast<unsigned char>(text_[i]) & 0xC0) != 0x80;
  }
  std::string message = "'" + std::string(text_) + "', character " + std::to_string(character);
  if (at > 0) message += " (after '" + std::string(text_.substr(0, at)) + "')";
  return Error{ErrorKind::Usage, message + ": " + what};
}

std::string Parser::takes() const {
  if (!short_) return "a category path takes any value: 'Exif\\カメラ名=Canon EOS 40D'";
  // Indexed by the value of ValueKind, so the words must keep the order of that enum.
  constexpr std::array<std::string_view, 5> kTakes = {"text", "numbers", "dates", "text", "values"};
  return std::string(short_->name) + " takes " +
         std::string(kTakes[static_cast<std::size_t>(short_->kind)]) + ": " +
         std::string(short_->example);
}

Expected<Condition> Parser::parse() {
  condition_.text = std::string(text_);
  // The name ends at the first of these characters, so a category path that holds one cannot be
  // written here. With none, the whole text is the name.
  const std::size_t at = text_.find_first_of("=<>~!");
  name_ = std::string(text_.substr(0, at));
  if (name_.empty()) {
    return Error{ErrorKind::Usage,
                 "the condition '" + std::string(text_) + "' names no short name or category path"};
  }
  short_ = findShortName(name_);
  // Must be set before readOperator, because startsValue asks for the kind. An unknown name passes
  // as a path here; checkNames is what reports it.
  condition_.kind = short_ ? short_->kind : ValueKind::Path;
  condition_.category = short_ ? std::string(short_->path) : name_;
  // For a name alone the comparison stays Has and the member list empty.
  if (at == std::string_view::npos) return std::move(condition_);
  const Expected<std::size_t> value = readOperator(at);
  if (!value) return value.error();
  Expected<std::vector<Written>> list = readList(*value);
  if (!list) return list.error();
  for (const Written& written : *list) {
    Expected<Member> member = readMember(written);
    if (!member) return member.error();
    condition_.members.push_back(std::move(*member));
  }
  return std::move(condition_);
}

// Whether "=<" or "=>" is = and a value that begins with < or >, as a text may.
bool Parser::startsValue(std::string_view wrong, std::string_view after) const {
  if (wrong == "==" || wrong[0] != '=') return false;
  // A text or comment may well begin with < or >. For a path the rest decides: =<200 is treated as
  // a slip for <=, but =<abc as = with the value <abc.
  return condition_.kind == ValueKind::Text || condition_.kind == ValueKind::Comment ||
         (condition_.kind == ValueKind::Path && !numberOperand(after));
}

Expected<std::size_t> Parser::readOperator(std::size_t at) {
  const std::string_view rest = text_.substr(at);
  // Mistakes come before the operators, since == would otherwise be read as = and a value starting
  // with =. iso==200 is answered with iso=200.
  for (const auto& [wrong, meant] : kMistakes) {
    if (rest.substr(0, wrong.size()) == wrong && !startsValue(wrong, rest.substr(wrong.size()))) {
      return error(at, std::string(wrong) + " is no operator; did you mean " + name_ +
                           std::string(meant) + std::string(rest.substr(wrong.size())) + "?");
    }
  }
  for (const Operator& op : kOperators) {
    if (rest.substr(0, op.text.size()) == op.text) {
      condition_.comparison = op.comparison;
      return at + op.text.size();
    }
  }
  // Only a ! without = gets here: parse stops at one of five characters, and the other four each
  // match a row.
  return error(at, "! alone is no operator; did you mean " + name_ +
                       "!=" + std::string(rest.substr(1)) + "?");
}

Expected<std::vector<Written>> Parser::readList(std::size_t at) const {
  if (at == text_.size()) return error(at, "no value (" + takes() + ")");
  std::vector<Written> list(1);
  list.back().at = at;
  const bool glob = condition_.comparison == Comparison::Contains;
  for (std::size_t i = at; i < text_.size(); ++i) {
    Written& current = list.back();
    const char c = text_[i];
    const char next = i + 1 < text_.size() ? text_[i + 1] : '\0';
    // An escaped comma never gets here, as the escape branch skips its index. Adding a member may
    // move the list's storage, so `current` must not be used after it.
    if (c == ',') {
      list.emplace_back().at = i + 1;
      continue;
    }
    // A backslash before any other character is kept as part of the value. A\,B,C gives the two
    // texts A,B and C.
    const bool escape = c == '\\' && (next == ',' || next == '\\' || next == '*' || next == '?');
    const char taken = escape ? next : c;
    current.raw += taken;
    current.member.text += taken;
    // Added in step with text, one flag per byte, as globMatches indexes both by the same
    // position.
    current.member.wild.push_back(glob && !escape && (c == '*' || c == '?'));
    // raw has just received the escaped character alone, so that is replaced by the backslash and
    // added again behind it.
    if (escape) {
      current.raw.back() = '\\';
      current.raw += next;
      ++i;
    }
  }
  for (const Written& written : list) {
    // Catches A,,B and a comma at either end of the list.
    if (written.member.text.empty()) {
      return error(written.at, "an empty member of the list (',' is between values: " +
                                   (short_ ? std::string(short_->example) : name_ + "=A,B") +
                                   "; '\\,' is a comma)");
    }
  }
  return list;
}

Expected<Member> Parser::readMember(const Written& written) const {
  const ValueKind kind = condition_.kind;
  const std::size_t dots = written.raw.find("..");
  const bool compared = condition_.comparison != Comparison::Contains;
  if (kind == ValueKind::Date && !compared) {
    return error(written.at, "~ takes a text (" + takes() + ")");
  }
  // With ~ a number's operand stays text too, so iso~20 looks for the characters 20 and .. has no
  // special meaning. With other operators, .. on a text is refused rather than compared literally.
  if (!compared || kind == ValueKind::Text || kind == ValueKind::Comment) {
    if (dots != std::string::npos && compared) {
      return error(written.at + dots, "a range on a text (" + takes() + ")");
    }
    return written.member;
  }
  if (kind == ValueKind::Path) {
    // A path declares no kind, so the operand decides: 100..400, 100.. and ..400 are ranges, A..B
    // is a text. Both sides empty also counts as a range, which leaves it to readRange to refuse.
    const auto number = [](std::string_view t) { return t.empty() || numberOperand(t); };
    const bool range = dots != std::string::npos && number(written.raw.substr(0, dots)) &&
                       number(written.raw.substr(dots + 2));
    if (!range && !numberOperand(written.member.text)) return written.member;
  }
  if (dots != std::string::npos) return readRange(written, dots);
  return readBound(written.raw, written.at, condition_.comparison);
}

Expected<Member> Parser::readRange(const Written& written, std::size_t dots) const {
  const std::size_t at = written.at;
  if (condition_.comparison != Comparison::Equal && condition_.comparison != Comparison::NotEqual) {
    return error(at + dots, "a range takes = or != (" + takes() + ")");
  }
  const std::string low = written.raw.substr(0, dots);
  const std::string high = written.raw.substr(dots + 2);
  if (low.empty() && high.empty()) return error(at, ".. alone is no range (" + takes() + ")");
  Member member;
  if (!low.empty()) {
    // Each end is read as a comparison of its own, so dates cover their full periods: 2008..2009
    // runs from the first second of 2008 to the last of 2009.
    Expected<Member> from = readBound(low, at, Comparison::GreaterOrEqual);
    if (!from) return from;
    member = std::move(*from);
  }
  if (!high.empty()) {
    Expected<Member> to = readBound(high, at + dots + 2, Comparison::LessOrEqual);
    if (!to) return to;
    // Copying the bound without its strict flag is enough, as neither >= nor <= is strict. Without
    // a low end, member is still empty and takes over all of `to`.
    if (member.numbers) member.numbers->high = to->numbers->high;
    if (member.times) member.times->high = to->times->high;
    if (!member.numbers && !member.times) member = std::move(*to);
  }
  // Either numbers or times is set by now, so the second branch may read times. Equal ends pass,
  // and so does 2008-05..2008, whose high end is the last second of 2008.
  const bool reversed = member.numbers ? member.numbers->low && member.numbers->high &&
                                             *member.numbers->high < *member.numbers->low
                                       : member.times->low && member.times->high &&
                                             *member.times->high < *member.times->low;
  if (reversed) {
    return error(
        at, written.raw + " runs backwards; did you mean " + name_ + "=" + high + ".." + low + "?");
  }
  // The low or high bound brought only its own part of the text, so the whole operand is put back.
  member.text = written.member.text;
  return member;
}

Expected<Member> Parser::readBound(std::string_view raw, std::size_t at,
                                   Comparison comparison) const {
  Member member;
  member.text = std::string(raw);
  // For = and != neither is true, so both ends are set: =200 gives 200 to 200. For != this is the
  // range that a value must not hit.
  const bool below = comparison == Comparison::Less || comparison == Comparison::LessOrEqual;
  const bool above = comparison == Comparison::Greater || comparison == Comparison::GreaterOrEqual;
  const bool strict = comparison == Comparison::Less || comparison == Comparison::Greater;
  if (condition_.kind == ValueKind::Date) {
    const auto period = periodOf(raw);
    if (!period) return error(at, std::string(raw) + " is no date (" + takes() + ")");
    Range<std::string> times;
    // A bound covers its whole period: < and >= start at its first second, <= and > end at its
    // last.
    const bool fromFirst =
        comparison == Comparison::Less || comparison == Comparison::GreaterOrEqual;
    // =2008-05 runs from May 1, 00:00:00, to May 31, 23:59:59; >2008-05 has just a low end, that
    // last second, itself excluded.
    if (!below) times.low = strict ? period->second : period->first;
    if (!above) times.high = fromFirst ? period->first : period->second;
    // A strict comparison sets one end only; Range ignores the flag of the missing one.
    times.lowStrict = times.highStrict = strict;
    member.times = std::move(times);
    return member;
  }
  // A path's operand must be a number as it stands; the F and the units are accepted only for
  // short names.
  const std::optional<double> number =
      condition_.kind == ValueKind::Path ? numberOperand(raw) : numberWritten(raw);
  if (!number) return error(at, std::string(raw) + " is no number (" + takes() + ")");
  Range<double> numbers;
  if (!below) numbers.low = number;
  if (!above) numbers.high = number;
  numbers.lowStrict = numbers.highStrict = strict;
  member.numbers = numbers;
  return member;
}

}  // namespace

// The result owns its strings, so `text` is needed only during the call.
Expected<Condition> parseCondition(std::string_view text) {
  return Parser(text).parse();
}

}  // namespace host::catalogue
