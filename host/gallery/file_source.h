// Photos read from files through the plug-in, as `exifac --tree` reads them.
#pragma once

#include <string>
#include <vector>

#include "core/condition.h"
#include "core/file_list.h"
#include "core/plugin_loader.h"
#include "photo_source.h"

namespace gallery {

// The inputs but those inside the folder at `dir` (when there is one), found by device and inode
// whatever their paths spell (a trailing slash, "..", a link): a gallery written into the folder
// it shows never shows its own files.
std::vector<host::Input> outsideOf(const std::string& dir, std::vector<host::Input> inputs);

class FileSource : public PhotoSource {
 public:
  // `inputs` as listInputs gives them; `threads` files are read at a time; only the files whose
  // records meet every condition are handed on and counted.
  FileSource(const host::Plugin& plugin, std::vector<host::Input> inputs, unsigned threads,
             std::vector<host::catalogue::Condition> conditions);

  // Reads the files on the threads and hands them on in input order. A file that cannot be read
  // is named on standard error with its cause and left out.
  host::Expected<void> eachPhoto(const Take& take) override;
  const host::CategoryTree& tree() const override { return tree_; }

  bool allRead() const { return allRead_; }

 private:
  const host::Plugin& plugin_;
  const std::vector<host::Input> inputs_;
  const unsigned threads_;
  const std::vector<host::catalogue::Condition> conditions_;
  host::CategoryTree tree_;
  bool allRead_ = true;
};

}  // namespace gallery
