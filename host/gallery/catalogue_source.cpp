#include "catalogue_source.h"

namespace gallery {

using host::catalogue::CatalogueReader;
using host::catalogue::Condition;

host::Expected<std::unique_ptr<CatalogueSource>> CatalogueSource::open(
    const std::string& path, std::vector<Condition> conditions) {
  host::Expected<std::unique_ptr<CatalogueReader>> reader =
      host::catalogue::openForConditions(path, conditions);
  if (!reader) return reader.error();
  return std::unique_ptr<CatalogueSource>(
      new CatalogueSource(std::move(*reader), std::move(conditions)));
}

CatalogueSource::CatalogueSource(std::unique_ptr<CatalogueReader> reader,
                                 std::vector<Condition> conditions)
    : reader_(std::move(reader)), conditions_(std::move(conditions)) {}

host::Expected<void> CatalogueSource::eachPhoto(const Take& take) {
  host::Expected<host::CategoryTree> tree = reader_->tree(conditions_);
  if (!tree) return tree.error();
  tree_ = std::move(*tree);
  host::Expected<void> taken;
  const host::Expected<void> read =
      reader_->forEachFile(conditions_, [&](const host::catalogue::StoredFile& file) {
        if (!taken) return;  // the reader goes on; nothing more is taken
        Photo photo;
        photo.record = file.result();
        photo.size = file.size;
        photo.modifiedNs = file.mtimeNs;
        taken = take(photo);
      });
  return read ? taken : read;
}

}  // namespace gallery
