#include "commands.h"

#include <algorithm>
#include <cstring>
#include <vector>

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

// The edits that turn `a` into `b`: a byte inserted, removed or replaced, or two neighbours
// swapped (each counted once: a swap is one slip of the fingers, not two).
std::size_t editDistance(std::string_view a, std::string_view b) {
  // Three rows of the table: the one before the last, the last, and the one being filled.
  std::vector<std::size_t> twoBack(b.size() + 1), last(b.size() + 1), row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) last[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t replace = last[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
      row[j] = std::min({last[j] + 1, row[j - 1] + 1, replace});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        row[j] = std::min(row[j], twoBack[j - 2] + 1);
      }
    }
    std::swap(twoBack, last);
    std::swap(last, row);
  }
  return last[b.size()];
}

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
