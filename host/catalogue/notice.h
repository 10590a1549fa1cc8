// What a catalogue command tells the person running it while it runs: a line on standard error,
// begun as every message of the tool.
#pragma once

#include <string>

namespace host::catalogue {

void notice(const std::string& message);

}  // namespace host::catalogue
