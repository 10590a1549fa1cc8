/*
 * Turns an Error into one line on standard error and an exit code, and lets a failure to finish
 * the output replace the code a command ended with.
 */
#include "error_exit.h"

#include <cstdio>
#include <string>

#include "core/exit_codes.h"

namespace host {

int exitWith(const Error& error, std::string_view command) {
  // Only a usage error carries the command's name; with find passed, another kind still prints as
  // plain exifac.
  const std::string prefix = command.empty() || error.kind != ErrorKind::Usage
                                 ? std::string("exifac")
                                 : "exifac " + std::string(command);
  std::fprintf(stderr, "%s: %s\n", prefix.c_str(), error.message.c_str());
  return exitCodeOf(error.kind);
}

int finishOutput(Output& out, int code) {
  const Expected<void> finished = out.finish();
  return finished ? code : exitWith(finished.error());
}

int showText(const std::string& text) {
  Output out(stdout, true);
  out.write(text);
  return finishOutput(out, kAllRead);
}

}  // namespace host
