// Loads a plug-in library at run time and finds its nine entry points by name, as a host does.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "exifac.h"

namespace host {

struct PluginError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A place to load a plug-in from: a file, or a name that the system's loader looks up in its own
// search path.
struct PluginPlace {
  std::string path;
  bool searched = false;
};

// The entry points of one loaded library. The library stays loaded as long as the object lives.
class Plugin {
 public:
  // Loads the first of `places` that the system can load. Throws PluginError naming each place
  // and its cause when none loads, or the library and the entry point it lacks.
  explicit Plugin(const std::vector<PluginPlace>& places);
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
  template <typename Fn>
  Fn entryPoint(const char* name) const;

  std::string path_;
  void* handle_;
};

// The file `named` when it is not empty; otherwise, in order, the plug-in beside the running
// executable, the one in the library folder the tool was installed with, and the installed
// library's name in the loader's search path.
std::vector<PluginPlace> pluginPlaces(const std::string& named);

}  // namespace host
