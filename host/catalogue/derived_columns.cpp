/*
 * Computes column values from a file's record and binds such values to statements. The computing
 * functions use no database, so they can run away from the thread that writes; the binding ones
 * return the statement, so that calls can be chained.
 */
#include "derived_columns.h"

#include "core/capture_time.h"
#include "core/condition_view.h"
#include "core/text_encoding.h"

namespace host::catalogue {

std::optional<std::string> takenOf(const std::vector<Attribute>& attributes) {
  const std::optional<CaptureTime> time = captureTimeOf(attributes);
  if (!time) return std::nullopt;
  return sortableText(*time);
}

DerivedColumns derivedColumns(const FileResult& file) {
  return {takenOf(file.attributes), file.comment ? commentToUtf8(*file.comment) : std::string()};
}

Statement& bindOptionalText(Statement& statement, int index,
                            const std::optional<std::string>& text) {
  return text ? statement.bindText(index, *text) : statement.bindNull(index);
}

Statement& bindNameTerms(Statement& statement, int first, std::string_view name) {
  const ValueTerms value = valueTermsOf(name);
  statement.bindText(first, textToUtf8(name)).bindText(first + 1, value.text);
  // NULL is bound outright, since a statement used again would otherwise keep the number of the
  // name before.
  return value.number ? statement.bindReal(first + 2, *value.number)
                      : statement.bindNull(first + 2);
}

}  // namespace host::catalogue
