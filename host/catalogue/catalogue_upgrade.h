// Bringing a catalogue that an earlier exifac wrote up to the schema of this one, in place.
#pragma once

#include "core/expected.h"
#include "sqlite_db.h"

namespace host::catalogue {

// Upgrades the open catalogue to kSchemaVersion in one transaction, from its rows alone (no
// photo is read): a process killed during it leaves the older schema whole, and the next call
// upgrades. Does nothing to a catalogue already up to date.
Expected<void> upgradeSchema(Database& db);

}  // namespace host::catalogue
