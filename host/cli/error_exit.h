// Where a command's failure ends: its entry prints the Error once and exits with its kind's code.
#pragma once

#include <string>
#include <string_view>

#include "core/expected.h"
#include "report/output.h"

namespace host {

// Prints "exifac: " and the message on standard error; returns the exit code of its kind. A usage
// error of a command that names it says "exifac COMMAND: ", so that its conditions are told apart
// from the tool's own.
int exitWith(const Error& error, std::string_view command = {});

// Ends a run with `code` once every byte of the output is out, or as the output not written.
int finishOutput(Output& out, int code);

// Writes `text`, a help or the version, to standard output and ends the run as every run ends.
int showText(const std::string& text);

}  // namespace host
