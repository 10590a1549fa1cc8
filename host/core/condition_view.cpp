/*
 * Decides whether a file's record meets a list of conditions. recordMeets first turns the
 * attributes into views of UTF-8 levels, text and number, and the capture time and comment into
 * optional texts; then it tests the conditions in turn, building for the one at hand the facts
 * that holds judges.
 */
#include "condition_view.h"

#include <algorithm>

#include "capture_time.h"
#include "text_encoding.h"
#include "value_number.h"

namespace host::catalogue {

ValueTerms valueTermsOf(std::string_view name) {
  const std::string_view value = attributeValue(name);
  return {valueToUtf8(value), numberShown(value)};
}

std::vector<std::string> levelsOf(const std::optional<std::string>& catPath) {
  return catPath ? categoryLevels(*catPath) : std::vector<std::string>{};
}

bool recordMeets(const std::vector<Condition>& conditions, const FileResult& record) {
  if (conditions.empty()) return true;
  std::vector<AttributeView> views;
  std::vector<ValueTerms> values;
  // Room for all the attributes up front keeps values from reallocating in the loop, so anything a
  // view refers to in values.back() stays where it is.
  values.reserve(record.attributes.size());
  for (const Attribute& attribute : record.attributes) {
    values.push_back(valueTermsOf(attribute.name));
    views.push_back({levelsOf(attribute.catPath), values.back().text, values.back().number});
  }
  const std::optional<CaptureTime> time = captureTimeOf(record.attributes);
  const std::optional<std::string> taken = time ? std::optional(sortableText(*time)) : std::nullopt;
  const std::optional<std::string> comment =
      record.comment ? std::optional(cp932ToUtf8(*record.comment)) : std::nullopt;
  const auto factsOf = [&](const Condition& condition) -> Facts {
    if (condition.kind == ValueKind::Date) return dateFacts(condition, taken);
    if (condition.kind == ValueKind::Comment) return commentFacts(condition, comment);
    const auto any = [&](bool (*test)(const Condition&, const AttributeView&)) {
      return std::any_of(views.begin(), views.end(),
                         [&](const AttributeView& view) { return test(condition, view); });
    };
    // The two are sought separately: one attribute may pass under and a different one hits.
    return {any(under), any(hits)};
  };
  return std::all_of(conditions.begin(), conditions.end(), [&](const Condition& condition) {
    return holds(condition, factsOf(condition));
  });
}

}  // namespace host::catalogue
