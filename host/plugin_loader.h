// Loads a plug-in library at run time and finds its nine entry points by name, as a host does.
#pragma once

#include <stdexcept>
#include <string>

#include "exifac.h"

namespace host {

struct PluginError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The entry points of one loaded library. The library stays loaded as long as the object lives.
class Plugin {
 public:
  // Throws PluginError naming the library and the cause when it cannot be loaded or lacks an
  // entry point.
  explicit Plugin(const std::string& path);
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

 private:
  template <typename Fn>
  Fn entryPoint(const char* name) const;

  std::string path_;
  void* handle_;
};

// The plug-in built beside the running executable.
std::string defaultPluginPath();

}  // namespace host
