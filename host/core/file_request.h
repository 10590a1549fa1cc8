// One request to the plug-in: the PIState for a file, the call, and the copy of its record.
#pragma once

#include <string>

#include "file_result.h"
#include "plugin_loader.h"

namespace host {

enum class Delivery { Path, Memory };

// Describes the file at `path` through the plug-in. A file that cannot be read gets an error and
// no call; a file that yields nothing is read all the same, without a record.
FileResult describeFile(const Plugin& plugin, const std::string& path, Delivery delivery);

}  // namespace host
