#include "plugin_loader.h"

#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

namespace host {

namespace {

#ifdef _WIN32

const char* const kLibraryName = "exifac.dll";

void* openLibrary(const std::string& path, std::string& error) {
  HMODULE module = LoadLibraryA(path.c_str());
  if (!module) error = "error " + std::to_string(GetLastError());
  return reinterpret_cast<void*>(module);
}

void* findSymbol(void* handle, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}

void closeLibrary(void* handle) {
  FreeLibrary(static_cast<HMODULE>(handle));
}

std::string executablePath() {
  char buffer[MAX_PATH];
  DWORD length = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
  return std::string(buffer, length);
}

const char* const kSeparators = "\\/";

#else

const char* const kLibraryName = "libexifac.so";

void* openLibrary(const std::string& path, std::string& error) {
  // A name without a slash would make dlopen search the system's folders, not name this file.
  const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) error = dlerror();
  return handle;
}

void* findSymbol(void* handle, const char* name) {
  return dlsym(handle, name);
}

void closeLibrary(void* handle) {
  dlclose(handle);
}

std::string executablePath() {
  char buffer[4096];
  ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
  return length > 0 ? std::string(buffer, static_cast<std::size_t>(length)) : std::string();
}

const char* const kSeparators = "/";

#endif

}  // namespace

Plugin::Plugin(const std::string& path) : path_(path) {
  std::string error;
  handle_ = openLibrary(path, error);
  if (!handle_) throw PluginError("cannot load plug-in " + path + ": " + error);
  try {
    getAC = entryPoint<acGetAC_fn>("acGetAC");
    getAttName = entryPoint<acGetAttName_fn>("acGetAttName");
    getAttNum = entryPoint<acGetAttNum_fn>("acGetAttNum");
    getCatPath = entryPoint<acGetCatPath_fn>("acGetCatPath");
    getComment = entryPoint<acGetComment_fn>("acGetComment");
    getRequireOfPIState = entryPoint<acGetRequireOfPIState_fn>("acGetRequireOfPIState");
    getSummary = entryPoint<acGetSummary_fn>("acGetSummary");
    getVersion = entryPoint<acGetVersion_fn>("acGetVersion");
    releaseAC = entryPoint<acReleaseAC_fn>("acReleaseAC");
  } catch (...) {
    closeLibrary(handle_);
    throw;
  }
}

Plugin::~Plugin() {
  closeLibrary(handle_);
}

template <typename Fn>
Fn Plugin::entryPoint(const char* name) const {
  void* symbol = findSymbol(handle_, name);
  if (!symbol) throw PluginError("plug-in " + path_ + " lacks the entry point " + name);
  Fn fn;
  static_assert(sizeof fn == sizeof symbol, "entry points must fit a data pointer");
  std::memcpy(&fn, &symbol, sizeof fn);
  return fn;
}

std::string defaultPluginPath() {
  const std::string exe = executablePath();
  const std::size_t slash = exe.find_last_of(kSeparators);
  return (slash == std::string::npos ? std::string() : exe.substr(0, slash + 1)) + kLibraryName;
}

}  // namespace host
