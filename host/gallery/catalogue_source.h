// Photos from the catalogue that `exifac index` keeps: the files that meet the conditions, with
// the records stored for them, and the tree that `exifac tree` prints for the same files.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "catalogue/catalogue_reader.h"
#include "photo_source.h"

namespace gallery {

class CatalogueSource : public PhotoSource {
 public:
  // Opens the catalogue at `path`; throws what CatalogueReader refuses, as when there is none.
  CatalogueSource(const std::string& path, std::vector<host::catalogue::Condition> conditions);

  void eachPhoto(const std::function<void(const Photo&)>& take) override;
  const host::CategoryTree& tree() const override { return tree_; }

 private:
  const std::unique_ptr<host::catalogue::CatalogueReader> reader_;
  const std::vector<host::catalogue::Condition> conditions_;
  host::CategoryTree tree_;
};

}  // namespace gallery
