// One request to the plug-in: the PIState for a file, the call, and the copy of its record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "file_result.h"
#include "plugin_loader.h"

namespace host {

enum class Delivery { Path, Memory };

// Describes the file at `path` through the plug-in. A file that cannot be read gets an error and
// no call; a file that yields nothing is read all the same, without a record.
// A file whose `size` is given is taken to be a regular one of that size, and not looked at again.
FileResult describeFile(const Plugin& plugin, const std::string& path, Delivery delivery,
                        std::optional<std::uint64_t> size = std::nullopt);

}  // namespace host
