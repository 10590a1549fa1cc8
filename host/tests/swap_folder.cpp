// Preloaded into a run of the tool by a test: the first time the tool opens the folder named in
// EXIFAC_SWAP_FOLDER, the folder is moved away (to the same name with ".moved") and a link to
// EXIFAC_SWAP_TO put in its place, just before the open goes on. So a test plants a link at the
// one moment a walk could be fooled by it, between the listing that saw a folder and its open.
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <stdarg.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::atomic<bool> swapped{false};

std::string pathAt(int dirFd, const char* name) {
  if (name[0] == '/') return name;
  char folder[PATH_MAX];
  ssize_t size = -1;
  if (dirFd == AT_FDCWD) {
    size = getcwd(folder, sizeof folder) ? static_cast<ssize_t>(std::string(folder).size()) : -1;
  } else {
    const std::string link = "/proc/self/fd/" + std::to_string(dirFd);
    size = readlink(link.c_str(), folder, sizeof folder);
  }
  return size < 0 ? std::string()
                  : std::string(folder, static_cast<std::size_t>(size)) + "/" + name;
}

void swapIfNamed(int dirFd, const char* name) {
  const char* target = std::getenv("EXIFAC_SWAP_FOLDER");
  const char* link = std::getenv("EXIFAC_SWAP_TO");
  if (!target || !link || swapped || pathAt(dirFd, name) != target) return;
  swapped = true;
  const std::string moved = std::string(target) + ".moved";
  if (std::rename(target, moved.c_str()) != 0 || symlink(link, target) != 0) std::abort();
}

template <typename Function>
Function next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

mode_t modeOf(int flags, va_list arguments) {
  return (flags & (O_CREAT | O_TMPFILE)) ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

}  // namespace

#define SWAP_OPEN(function)                                                    \
  extern "C" int function(const char* path, int flags, ...) {                  \
    va_list arguments;                                                         \
    va_start(arguments, flags);                                                \
    const mode_t mode = modeOf(flags, arguments);                              \
    va_end(arguments);                                                         \
    swapIfNamed(AT_FDCWD, path);                                               \
    return next<int (*)(const char*, int, ...)>(#function)(path, flags, mode); \
  }
#define SWAP_OPENAT(function)                                                              \
  extern "C" int function(int dirFd, const char* path, int flags, ...) {                   \
    va_list arguments;                                                                     \
    va_start(arguments, flags);                                                            \
    const mode_t mode = modeOf(flags, arguments);                                          \
    va_end(arguments);                                                                     \
    swapIfNamed(dirFd, path);                                                              \
    return next<int (*)(int, const char*, int, ...)>(#function)(dirFd, path, flags, mode); \
  }

SWAP_OPEN(open)
SWAP_OPEN(open64)
SWAP_OPENAT(openat)
SWAP_OPENAT(openat64)
