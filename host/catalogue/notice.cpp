/*
 * Prints a message on standard error, prefixed and ended with a newline.
 */
#include "notice.h"

#include <cstdio>

namespace host::catalogue {

void notice(const std::string& message) {
  std::fprintf(stderr, "exifac: %s\n", message.c_str());
}

}  // namespace host::catalogue
