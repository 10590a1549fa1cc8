// The run of `exifac html`: takes the gallery's folder, writes the gallery of the photos asked
// for, and sums up what it holds.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "core/condition.h"
#include "core/expected.h"
#include "core/file_list.h"
#include "core/plugin_loader.h"
#include "picture.h"
#include "report/output.h"

namespace gallery {

// Photos read now through the plug-in, as `exifac --tree` reads them.
struct FilesToRead {
  std::vector<host::PluginPlace> plugin;
  std::vector<host::Input>
      inputs;  // as listInputs gives them; those inside the gallery are left out
};

// The photos of a catalogue that `exifac index` keeps.
struct CatalogueToRead {
  std::string path;
};

struct HtmlRequest {
  std::string dir;  // the gallery's folder, as the user named it
  std::variant<FilesToRead, CatalogueToRead> photos;
  std::vector<host::catalogue::Condition> conditions;  // every one met by each photo shown
  unsigned threads = 1;                                // files read and thumbnails made at a time
  Showing showing;                                     // display copies and originals
};

struct HtmlWritten {
  bool allRead = true;   // false when some file could not be read (named on standard error)
  bool allShown = true;  // false when some photo is not shown (named there too)
};

// Writes the gallery and its summary to `out`, flushed while the folder is held: a run waiting
// for it starts once the summary is out. The Error that stopped it, before or while it wrote.
host::Expected<HtmlWritten> writeHtml(HtmlRequest request, host::Output& out);

}  // namespace gallery
