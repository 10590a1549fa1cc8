#include "condition_names.h"

#include <algorithm>
#include <set>
#include <tuple>

#include "ascii_case.h"
#include "edit_distance.h"

namespace host::catalogue {

namespace {

constexpr std::size_t kMostSuggestions = 3;

struct Candidate {
  std::string key;    // what the unknown name is held against
  std::string shown;  // what the message names
};

// A name the user meant as a short name: ASCII, and no level of a path.
bool looksShort(const std::string& name) {
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80 && c != '\\'; });
}

std::set<std::string> knownPaths(const std::vector<std::string>& known) {
  std::set<std::string> paths(known.begin(), known.end());
  for (const ShortName& row : shortNames()) {
    for (std::size_t at = row.path.find('\\'); at != std::string_view::npos;
         at = row.path.find('\\', at + 1)) {
      paths.insert(std::string(row.path.substr(0, at)));
    }
    if (!row.path.empty()) paths.insert(std::string(row.path));
  }
  return paths;
}

// A name meant as a short name is held against the short names and the paths that look like one
// ("Exif"); any other against the paths, each shown with its short name.
std::vector<Candidate> candidatesFor(const std::string& name, const std::set<std::string>& paths) {
  std::vector<Candidate> candidates;
  const bool asShort = looksShort(name);
  if (asShort) {
    for (const ShortName& row : shortNames()) {
      const std::string shown = std::string(row.name) + " (" +
                                (row.path.empty() ? "the comment" : std::string(row.path)) + ")";
      candidates.push_back({std::string(row.name), shown});
      if (!row.alias.empty()) candidates.push_back({std::string(row.alias), shown});
    }
  }
  for (const std::string& path : paths) {
    if (asShort && !looksShort(path)) continue;
    const ShortName* row = shortNameOf(path);
    candidates.push_back({path, row ? path + " (" + std::string(row->name) + ")" : path});
  }
  return candidates;
}

// The nearest candidates: those the name begins first, then the fewest edits away.
std::vector<std::string> nearest(const std::string& name, const std::vector<Candidate>& all) {
  const std::string lower = asciiLowered(name);
  const std::size_t most = std::max<std::size_t>(2, editDistance(lower, "") / 3);
  std::vector<std::tuple<bool, std::size_t, std::string>> ranked;
  for (const Candidate& candidate : all) {
    const std::string key = asciiLowered(candidate.key);
    const bool prefix = key.compare(0, lower.size(), lower) == 0;
    const std::size_t distance = editDistance(lower, key);
    if (prefix || distance <= most) ranked.emplace_back(!prefix, distance, candidate.shown);
  }
  std::sort(ranked.begin(), ranked.end());
  std::vector<std::string> shown;
  for (const auto& [notPrefix, distance, text] : ranked) {
    if (std::find(shown.begin(), shown.end(), text) == shown.end()) shown.push_back(text);
    if (shown.size() == kMostSuggestions) break;
  }
  return shown;
}

// The known path the name is with one backslash put back, if any.
std::optional<std::string> withBackslash(const std::string& name,
                                         const std::set<std::string>& paths) {
  for (std::size_t at = 1; at < name.size(); ++at) {
    if ((static_cast<unsigned char>(name[at]) & 0xC0) == 0x80) continue;
    const std::string path = name.substr(0, at) + "\\" + name.substr(at);
    if (paths.count(path)) return path;
  }
  return std::nullopt;
}

std::string unknownName(const Condition& condition, const std::set<std::string>& paths) {
  const std::string& name = condition.category;
  std::string message = "no short name or category " + name;
  if (const std::optional<std::string> path = withBackslash(name, paths)) {
    return message + "; the shell removed a backslash: quote the condition, '" + *path +
           condition.text.substr(name.size()) + "'";
  }
  const std::vector<std::string> near = nearest(name, candidatesFor(name, paths));
  for (std::size_t i = 0; i < near.size(); ++i) {
    message += (i == 0 ? "; the nearest: " : ", ") + near[i];
  }
  return message + "; see exifac help conditions";
}

}  // namespace

Expected<void> checkNames(const std::vector<Condition>& conditions,
                          const std::vector<std::string>& known) {
  const std::set<std::string> paths = knownPaths(known);
  for (const Condition& condition : conditions) {
    if (condition.kind == ValueKind::Path && !paths.count(condition.category)) {
      return Error{ErrorKind::Usage, unknownName(condition, paths)};
    }
  }
  return {};
}

}  // namespace host::catalogue
