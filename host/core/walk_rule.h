// Which entries of a folder a walk takes: the one rule that the tool's walk, the index's scan and
// the gallery's files share, so that every command reads the same files of a library. A file or
// folder named to a command, directly or in a list, is read whatever its name.
#pragma once

#include "folder_listing.h"

namespace host {

enum class Taken { No, File, Folder };

// A regular file (or a link to one) named .jpg, .jpeg, .jpe or .jfif in any ASCII case is taken
// as a photo, and with `recursive` a sub-folder is walked into; a name that begins with '.' is
// neither (the `._` files that other systems leave beside each photo among them).
Taken walkTakes(const ListedEntry& entry, bool recursive);

}  // namespace host
