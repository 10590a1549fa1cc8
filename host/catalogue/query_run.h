// exifac find's and tree's runs: the catalogue's files that meet the conditions, written to
// standard output as paths, in the tool's JSON or CSV form, or as the category tree.
#pragma once

#include <string>
#include <vector>

#include "core/condition.h"
#include "core/expected.h"
#include "find_order.h"

namespace host::catalogue {

enum class FindForm { Lines, Nul, Json, Csv };

// Writes the files of the catalogue at `path` that meet every condition, in `order`, every byte
// out; or the Error of a catalogue refused or of output not written.
Expected<void> runFind(const std::string& path, const std::vector<Condition>& conditions,
                       FindForm form, const FindOrder& order = {});

// Writes the category tree of the same files; with `raw` the plug-in's bytes unchanged.
Expected<void> runTree(const std::string& path, const std::vector<Condition>& conditions, bool raw);

}  // namespace host::catalogue
