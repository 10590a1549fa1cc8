// Loads a plug-in library at run time and finds its nine entry points by name, as a host does.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "exifac.h"
#include "expected.h"

namespace host {

// A place to load a plug-in from: a file, or a name that the system's loader looks up in its own
// search path.
struct PluginPlace {
  std::string path;
  bool searched = false;
};

// The entry points of one loaded library. The library stays loaded as long as the object lives.
class Plugin {
 public:
  // Loads the first of `places` that the system can load; a refusal names each place and its
  // cause when none loads, or the library and the entry point it lacks.
  static Expected<std::unique_ptr<Plugin>> load(const std::vector<PluginPlace>& places);
  ~Plugin();
  Plugin(const Plugin&) = delete;
  Plugin& operator=(const Plugin&) = delete;

  acGetAC_fn getAC;
  acGetAttName_fn getAttName;
  acGetAttNum_fn getAttNum;
  acGetCatPath_fn getCatPath;
  acGetComment_fn getComment;
  acGetRequireOfPIState_fn getRequireOfPIState;
  acGetSummary_fn getSummary;
  acGetVersion_fn getVersion;
  acReleaseAC_fn releaseAC;

  // The place the library was loaded from.
  const std::string& path() const { return path_; }

 private:
  Plugin(std::string path, void* handle);
  static Expected<std::unique_ptr<Plugin>> withEntryPoints(const std::string& path, void* handle);

  std::string path_;
  void* handle_;
};

// The file `named` when it is not empty; otherwise, in order, the plug-in beside the running
// executable, the one in the library folder the tool was installed with, and the installed
// library's name in the loader's search path.
std::vector<PluginPlace> pluginPlaces(const std::string& named);

}  // namespace host
