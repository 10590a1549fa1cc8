// exifac index --check and --repair: the counts kept beside the catalogue's rows recounted from
// the rows, and rewritten from them.
#pragma once

#include <string>

#include "core/expected.h"
#include "lock_file.h"

namespace host::catalogue {

// The lock of the catalogue at `path` that an index takes, waiting for another one and saying so.
Expected<LockFile> indexLock(const std::string& path);

// Prints each difference between the counts and the rows of the catalogue at `path`, one a line;
// with `repair`, mends them in one transaction and prints those that are left with "not mended: ".
// Returns the exit code: 0 sound (after the repair), 1 a difference or a catalogue that cannot
// be read; refused when there is no catalogue of ours.
Expected<int> checkCatalogue(const std::string& path, bool repair, bool quiet);

}  // namespace host::catalogue
