#include "commands.h"

#include <cstring>

#ifdef EXIFAC_GALLERY
#include "html_command.h"
#endif

namespace host {

namespace {

struct Command {
  const char* name;
  CommandMain main;
};

constexpr Command kCommands[] = {
    {"index", indexMain},
    {"find", findMain},
    {"tree", treeMain},
#ifdef EXIFAC_GALLERY
    {"html", gallery::runHtml},
#endif
};

}  // namespace

CommandMain commandNamed(const char* name) {
  for (const Command& command : kCommands) {
    if (std::strcmp(command.name, name) == 0) return command.main;
  }
  return nullptr;
}

}  // namespace host
