/*
 * Decides whether a file meets a parsed condition. What the file shows is reduced to two facts,
 * has and hit, and holds turns these into the verdict. Attributes are tested one at a time, first
 * for their place in the category tree by under and then for their value by hits, while dateFacts
 * and commentFacts work out both facts for a whole file. On each route an empty member list
 * accepts whatever is there.
 */
#include "condition.h"

#include <algorithm>
#include <string>

#include "ascii_case.h"
#include "category_tree.h"
#include "text_encoding.h"

namespace host::catalogue {

namespace {

// The comment's own text follows this label on its line.
constexpr std::string_view kCommentLabel = "(Exif)[コメント]:";

bool containsIgnoringAsciiCase(std::string_view text, std::string_view part) {
  return std::search(text.begin(), text.end(), part.begin(), part.end(), sameLetter) != text.end();
}

// The bytes of the UTF-8 character that starts at `at`.
std::size_t characterSize(std::string_view text, std::size_t at) {
  // Skips continuation bytes (10xxxxxx), so 年 gives 3. The result is at least 1, which keeps the
  // loop in globMatches advancing.
  std::size_t end = at + 1;
  while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
  return end - at;
}

// Whether the whole of `text` matches the glob from byte `p` of the member on: * any characters,
// ? one, ASCII letters in any case.
bool globMatches(const Member& glob, std::size_t p, std::string_view text) {
  // Needs one wild flag per byte of the text, as readList builds them; an escaped * has its flag
  // off and is compared as a plain byte.
  const std::string& pattern = glob.text;
  if (p == pattern.size()) return text.empty();
  if (glob.wild[p] && pattern[p] == '*') {
    // Tries the rest of the glob at each character boundary, the empty tail included, so * may
    // stand for nothing. For a*c and abc, the tails bc and c are tried and the second matches.
    for (std::size_t at = 0;; at += characterSize(text, at)) {
      if (globMatches(glob, p + 1, text.substr(at))) return true;
      if (at >= text.size()) return false;
    }
  }
  if (text.empty()) return false;
  if (glob.wild[p]) return globMatches(glob, p + 1, text.substr(characterSize(text, 0)));
  return sameLetter(pattern[p], text[0]) && globMatches(glob, p + 1, text.substr(1));
}

std::string_view withoutEndBlanks(std::string_view text) {
  const std::size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

bool compares(Comparison comparison, int order) {
  switch (comparison) {
    case Comparison::Less:
      return order < 0;
    case Comparison::LessOrEqual:
      return order <= 0;
    case Comparison::Greater:
      return order > 0;
    // From meetsMember only GreaterOrEqual ends here: equality and Contains are handled there, and
    // a parsed Has condition lists no members.
    default:
      return order >= 0;
  }
}

// Whether a value meets one member of the condition.
bool meetsMember(const Condition& condition, const Member& member, std::string_view value,
                 std::optional<double> number) {
  // A numeric member never falls back to text: a value that shows no number fails.
  if (member.numbers) return number && member.numbers->holds(*number);
  switch (condition.comparison) {
    case Comparison::Contains:
      return std::find(member.wild.begin(), member.wild.end(), true) == member.wild.end()
                 ? containsIgnoringAsciiCase(value, member.text)
                 : globMatches(member, 0, value);
    // Both return equality, since a hit for != means that an excluded value is present; holds does
    // the reversing.
    case Comparison::Equal:
    case Comparison::NotEqual:
      return withoutEndBlanks(value) == withoutEndBlanks(member.text);
    default: {
      const NaturalLess less;
      const std::string text(value);
      // NaturalLess only tells less from not less, so it is asked both ways: F2.8 against F10.0
      // gives -1, which meets < and <=.
      return compares(condition.comparison, less(text, member.text)   ? -1
                                            : less(member.text, text) ? 1
                                                                      : 0);
    }
  }
}

bool meetsSome(const Condition& condition, std::string_view value, std::optional<double> number) {
  return condition.members.empty() ||
         std::any_of(condition.members.begin(), condition.members.end(),
                     [&](const Member& m) { return meetsMember(condition, m, value, number); });
}

}  // namespace

std::vector<std::string> categoryLevels(std::string_view catPath) {
  std::vector<std::string> levels;
  std::string prefix;
  for (const std::string& level : splitCategoryPath(catPath)) {
    // The prefix grows in code page 932 and is converted whole each time: A\B gives A, then A\B.
    prefix += (levels.empty() ? "" : "\\") + level;
    levels.push_back(cp932ToUtf8(prefix));
  }
  return levels;
}

bool byAttribute(const Condition& condition) {
  return condition.kind != ValueKind::Date && condition.kind != ValueKind::Comment;
}

bool under(const Condition& condition, const AttributeView& attribute) {
  // Whole paths are compared, so Exif does not take in Exif2. An empty category, as the comment
  // has, matches nothing.
  return !condition.category.empty() && std::find(attribute.levels.begin(), attribute.levels.end(),
                                                  condition.category) != attribute.levels.end();
}

bool hits(const Condition& condition, const AttributeView& attribute) {
  return under(condition, attribute) && meetsSome(condition, attribute.value, attribute.number);
}

bool yearMayMeet(const Condition& condition, const AttributeView& attribute) {
  static const std::string kYear(findShortName("year")->path);
  const bool isYear = !attribute.levels.empty() && attribute.levels.back() == kYear;
  if (!isYear || !attribute.number) return false;
  const auto yearOf = [](const std::optional<std::string>& time, double none) {
    // A missing bound becomes the attribute's own year and so excludes nothing.
    return time ? std::stod(time->substr(0, 4)) : none;
  };
  const double year = *attribute.number;
  return condition.members.empty() ||
         std::any_of(condition.members.begin(), condition.members.end(), [&](const Member& m) {
           // Ignores strictness and all below the year: 2008-05..2010 lets 2008, 2009 and 2010
           // pass.
           return yearOf(m.times->low, year) <= year && year <= yearOf(m.times->high, year);
         });
}

Facts dateFacts(const Condition& condition, const std::optional<std::string>& taken) {
  // Without a capture time has stays false, so != fails as well.
  if (!taken) return {};
  return {true, condition.members.empty() ||
                    std::any_of(condition.members.begin(), condition.members.end(),
                                [&](const Member& m) { return m.times->holds(*taken); })};
}

Facts commentFacts(const Condition& condition, const std::optional<std::string>& comment) {
  Facts facts;
  const std::size_t label = comment ? comment->find(kCommentLabel) : std::string::npos;
  if (label == std::string::npos) return facts;
  const std::string_view rest = std::string_view(*comment).substr(label + kCommentLabel.size());
  // Each line is tested by itself, so a glob has to match within one line. A closing CR LF yields
  // one more, empty line, which is skipped as blank.
  for (std::size_t start = 0; start <= rest.size();) {
    const std::size_t end = std::min(rest.find("\r\n", start), rest.size());
    const std::string_view line = rest.substr(start, end - start);
    if (!withoutEndBlanks(line).empty()) {
      facts.has = true;
      facts.hit = facts.hit || meetsSome(condition, line, std::nullopt);
    }
    start = end + 2;
  }
  return facts;
}

bool holds(const Condition& condition, Facts facts) {
  // The flip comes last: a file without the name fails iso!=200 but passes a negated iso=200.
  const bool met = condition.comparison == Comparison::Has        ? facts.has
                   : condition.comparison == Comparison::NotEqual ? facts.has && !facts.hit
                                                                  : facts.hit;
  return met != condition.negated;
}

}  // namespace host::catalogue
