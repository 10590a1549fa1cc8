#include "error_exit.h"

#include <cstdio>

#include "core/exit_codes.h"

namespace host {

int exitWith(const Error& error) {
  std::fprintf(stderr, "exifac: %s\n", error.message.c_str());
  return exitCodeOf(error.kind);
}

}  // namespace host
