// exifac html in a build without the gallery (Windows, the 32-bit builds): it says so and exits
// as a usage error does.
#include <string>

#include "commands.h"
#include "error_exit.h"

int host::htmlMain(int, char** argv) {
  return exitWith({ErrorKind::Usage,
                   std::string(argv[0]) +
                       ": this build has no gallery (it is built for native Linux with "
                       "TurboJPEG, libexif and the catalogue); exifac FILE... describes files "
                       "as ever"});
}
