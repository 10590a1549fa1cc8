#include "error_exit.h"

#include <cstdio>

#include "core/exit_codes.h"

namespace host {

int exitWith(const Error& error) {
  std::fprintf(stderr, "exifac: %s\n", error.message.c_str());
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
