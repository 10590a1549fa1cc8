// Where a command's failure ends: its entry prints the Error once and exits with its kind's code.
#pragma once

#include "core/expected.h"

namespace host {

// Prints "exifac: " and the message on standard error; returns the exit code of its kind.
int exitWith(const Error& error);

}  // namespace host
