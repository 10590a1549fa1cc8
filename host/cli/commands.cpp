/*
 * Maps a first argument to its command's main through one table, which also feeds the suggestion
 * for a mistyped name and the list of names, so a new command needs a row there.
 */
#include "commands.h"

#include <cstring>

#include "core/edit_distance.h"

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

// A mistyped command is at most this many edits from the command meant.
constexpr std::size_t kMostEdits = 2;

}  // namespace

CommandMain commandNamed(const char* name) {
  for (const Command& command : kCommands) {
    if (std::strcmp(command.name, name) == 0) return command.main;
  }
  return nullptr;
}

const char* commandNear(std::string_view word) {
  if (word.empty() || word[0] == '-') return nullptr;
  const char* nearest = nullptr;
  // Starts one above the limit, so that a name is taken at two edits or fewer: fnd is one edit
  // from find. The strict comparison below keeps the earlier row on a tie.
  std::size_t fewest = kMostEdits + 1;
  for (const Command& command : kCommands) {
    const std::size_t edits = editDistance(word, command.name);
    if (edits < fewest) {
      nearest = command.name;
      fewest = edits;
    }
  }
  return nearest;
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
