#include "plugin_loader.h"

#include <cstring>
#include <filesystem>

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

void* openLibrary(const PluginPlace& place, std::string& error) {
  HMODULE module = LoadLibraryA(place.path.c_str());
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

#else

const char* const kLibraryName = "libexifac.so";

void* openLibrary(const PluginPlace& place, std::string& error) {
  // A file name without a slash would make dlopen search the system's folders.
  const bool bare = place.path.find('/') == std::string::npos;
  const std::string file = bare && !place.searched ? "./" + place.path : place.path;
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

#endif

// Where the installed library lies, relative to the installed tool's folder (empty when it is
// the same folder), and its file name there.
const char* const kInstalledFolder = EXIFAC_INSTALLED_PLUGIN_DIR;
const char* const kInstalledName = EXIFAC_INSTALLED_PLUGIN;

std::string describe(const PluginPlace& place) {
  return place.searched ? place.path + " in the loader's search path" : place.path;
}

}  // namespace

Plugin::Plugin(const std::vector<PluginPlace>& places) : handle_(nullptr) {
  std::string failures;
  for (const PluginPlace& place : places) {
    std::string error;
    handle_ = openLibrary(place, error);
    if (handle_) {
      path_ = place.path;
      break;
    }
    failures +=
        (failures.empty() ? "cannot load plug-in " : "\n  nor ") + describe(place) + ": " + error;
  }
  if (!handle_) throw PluginError(failures);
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

std::vector<PluginPlace> pluginPlaces(const std::string& named) {
  if (!named.empty()) return {{named}};
  const std::filesystem::path folder = std::filesystem::path(executablePath()).parent_path();
  std::vector<PluginPlace> places{{(folder / kLibraryName).string()}};
  if (*kInstalledFolder) {
    places.push_back({(folder / kInstalledFolder / kInstalledName).lexically_normal().string()});
  }
  places.push_back({kInstalledName, true});
  return places;
}

}  // namespace host
