// exifac html in a build without the gallery (Windows, the 32-bit builds): it says so and exits
// as a usage error does.
#include <cstdio>

#include "commands.h"
#include "options.h"

int host::htmlMain(int, char** argv) {
  std::fprintf(stderr,
               "exifac: %s: this build has no gallery (it is built for native Linux with "
               "TurboJPEG, libexif and the catalogue); exifac FILE... describes files as ever\n",
               argv[0]);
  return host::kUsageError;
}
