// Which plug-in made a catalogue's records: its file's size, time and hash, and its version.
// Files that another plug-in read are read again.
#pragma once

#include <cstdint>

#include "core/expected.h"
#include "core/plugin_loader.h"
#include "sqlite_db.h"

namespace host::catalogue {

// The catalogue's id of the loaded plug-in, added when the catalogue has not met it yet. The
// same bytes (size and FNV-1a hash) and version are the same plug-in, whatever the file's time.
// A plug-in file that cannot be read is refused, as one that does not load.
Expected<std::int64_t> pluginId(Database& db, const Plugin& plugin);

}  // namespace host::catalogue
