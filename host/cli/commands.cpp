#include "commands.h"

#include <cstring>

namespace host {

namespace {

struct Command {
  const char* name;
  CommandMain main;
};

constexpr Command kCommands[] = {
    {"index", indexMain}, {"find", findMain}, {"tree", treeMain},
    {"html", htmlMain},   {"help", helpMain},
};

}  // namespace

CommandMain commandNamed(const char* name) {
  for (const Command& command : kCommands) {
    if (std::strcmp(command.name, name) == 0) return command.main;
  }
  return nullptr;
}

std::string commandList() {
  std::string list;
  for (const Command& command : kCommands) {
    if (!list.empty()) list += ", ";
    list += command.name;
  }
  return list;
}

}  // namespace host
