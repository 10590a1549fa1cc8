#include "condition_view.h"

#include "condition.h"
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

}  // namespace host::catalogue
