// The catalogue's commands in a build without the catalogue (Windows, the 32-bit builds): each
// says so and exits as a usage error does.
#include <string>

#include "commands.h"
#include "error_exit.h"

namespace host {

namespace {

int unavailable(const char* command) {
  return exitWith(
      {ErrorKind::Usage, std::string(command) +
                             ": this build has no catalogue (it is built for native Linux with "
                             "SQLite); exifac FILE... describes files as ever"});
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

int conditionsHelpMain(int, char** argv) {
  return unavailable(argv[0]);
}

}  // namespace host
