// The catalogue's commands in a build without the catalogue (Windows, the 32-bit builds): each
// says so and exits as a usage error does.
#include <cstdio>

#include "commands.h"
#include "options.h"

namespace host {

namespace {

int unavailable(const char* command) {
  std::fprintf(stderr,
               "exifac: %s: this build has no catalogue (it is built for native Linux with "
               "SQLite); exifac FILE... describes files as ever\n",
               command);
  return kUsageError;
}

}  // namespace

int indexMain(int, char** argv) {
  return unavailable(argv[0]);
}

int findMain(int, char** argv) {
  return unavailable(argv[0]);
}

int treeMain(int, char** argv) {
  return unavailable(argv[0]);
}

}  // namespace host
