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
  // The catalogue at `path`; refused when there is none, it is not ours or it is damaged.
  static host::Expected<std::unique_ptr<CatalogueSource>> open(
      const std::string& path, std::vector<host::catalogue::Condition> conditions);

  host::Expected<void> eachPhoto(const Take& take) override;
  const host::CategoryTree& tree() const override { return tree_; }

 private:
  CatalogueSource(std::unique_ptr<host::catalogue::CatalogueReader> reader,
                  std::vector<host::catalogue::Condition> conditions);

  const std::unique_ptr<host::catalogue::CatalogueReader> reader_;
  const std::vector<host::catalogue::Condition> conditions_;
  host::CategoryTree tree_;
};

}  // namespace gallery
