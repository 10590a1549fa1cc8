/*
 * Turns an ordered list of places into one loaded library with its entry points bound, or into a
 * refusal that says why not. pluginPlaces makes the list, load opens the first place it can, and
 * withEntryPoints looks up the function pointers. The platform's calls sit behind helpers with the
 * same names on Windows and elsewhere, so the steps after them are written once. Destroying the
 * Plugin closes the library, and pointers taken from it must not be called after that.
 */
#include "plugin_loader.h"

#include <cstring>
#include <filesystem>
#include <utility>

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

Expected<void*> openLibrary(const PluginPlace& place) {
  HMODULE module = LoadLibraryA(place.path.c_str());
  if (!module) return Error{ErrorKind::Refused, "error " + std::to_string(GetLastError())};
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

Expected<void*> openLibrary(const PluginPlace& place) {
  // A file name without a slash would make dlopen search the system's folders.
  const bool bare = place.path.find('/') == std::string::npos;
  // A named file "x.so" is opened as "./x.so"; a place marked searched keeps its bare name, so
  // that dlopen does search.
  const std::string file = bare && !place.searched ? "./" + place.path : place.path;
  // RTLD_NOW makes a library with unresolved functions fail here, where load can still try the
  // next place, not at a later call.
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return Error{ErrorKind::Refused, dlerror()};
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
  // readlink writes no terminating null, so the length it returns bounds the string; a failure
  // (-1) gives an empty path.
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

Expected<std::unique_ptr<Plugin>> Plugin::load(const std::vector<PluginPlace>& places) {
  std::string failures;
  for (const PluginPlace& place : places) {
    Expected<void*> handle = openLibrary(place);
    // Only a failure to open leads to the next place: a library that opens but lacks an entry
    // point ends the search with that refusal.
    if (handle) return withEntryPoints(place.path, *handle);
    failures += (failures.empty() ? "cannot load plug-in " : "\n  nor ") + describe(place) + ": " +
                handle.error().message;
  }
  return Error{ErrorKind::Refused, failures};
}

Expected<std::unique_ptr<Plugin>> Plugin::withEntryPoints(const std::string& path, void* handle) {
  // The object owns the handle from here, so the refusal below closes the library too.
  std::unique_ptr<Plugin> plugin(new Plugin(path, handle));
  const char* missing = nullptr;
  const auto bind = [&](auto& fn, const char* name) {
    void* symbol = findSymbol(handle, name);
    // Keeps the first name not found, the one the refusal gives.
    if (!symbol && !missing) missing = name;
    static_assert(sizeof fn == sizeof symbol, "entry points must fit a data pointer");
    std::memcpy(&fn, &symbol, sizeof fn);
  };
  bind(plugin->getAC, "acGetAC");
  bind(plugin->getAttName, "acGetAttName");
  bind(plugin->getAttNum, "acGetAttNum");
  bind(plugin->getCatPath, "acGetCatPath");
  bind(plugin->getComment, "acGetComment");
  bind(plugin->getRequireOfPIState, "acGetRequireOfPIState");
  bind(plugin->getSummary, "acGetSummary");
  bind(plugin->getVersion, "acGetVersion");
  bind(plugin->releaseAC, "acReleaseAC");
  if (missing) {
    return Error{ErrorKind::Refused, "plug-in " + path + " lacks the entry point " + missing};
  }
  return plugin;
}

Plugin::Plugin(std::string path, void* handle) : path_(std::move(path)), handle_(handle) {}

Plugin::~Plugin() {
  closeLibrary(handle_);
}

std::vector<PluginPlace> pluginPlaces(const std::string& named) {
  if (!named.empty()) return {{named}};
  const std::filesystem::path folder = std::filesystem::path(executablePath()).parent_path();
  std::vector<PluginPlace> places{{(folder / kLibraryName).string()}};
  if (*kInstalledFolder) {
    // With the tool in /usr/bin and the folder "../lib/t", normalizing gives /usr/lib/t, the path
    // that messages then show.
    places.push_back({(folder / kInstalledFolder / kInstalledName).lexically_normal().string()});
  }
  places.push_back({kInstalledName, true});
  return places;
}

}  // namespace host
