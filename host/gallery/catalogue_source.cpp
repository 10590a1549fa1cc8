#include "catalogue_source.h"

#include "catalogue/sqlite_db.h"

namespace gallery {

using host::catalogue::CatalogueError;
using host::catalogue::CatalogueReader;
using host::catalogue::Condition;

namespace {

host::Error refusal(const CatalogueError& e) {
  return {host::ErrorKind::Refused, e.what()};
}

}  // namespace

host::Expected<std::unique_ptr<CatalogueSource>> CatalogueSource::open(
    const std::string& path, std::vector<Condition> conditions) {
  try {
    return std::unique_ptr<CatalogueSource>(
        new CatalogueSource(std::make_unique<CatalogueReader>(path), std::move(conditions)));
  } catch (const CatalogueError& e) {
    return refusal(e);
  }
}

CatalogueSource::CatalogueSource(std::unique_ptr<CatalogueReader> reader,
                                 std::vector<Condition> conditions)
    : reader_(std::move(reader)), conditions_(std::move(conditions)) {}

host::Expected<void> CatalogueSource::eachPhoto(const Take& take) {
  host::Expected<void> taken;
  try {
    tree_ = reader_->tree(conditions_);
    reader_->forEachFile(conditions_, [&](const host::catalogue::StoredFile& file) {
      if (!taken) return;  // the reader goes on; nothing more is taken
      Photo photo;
      photo.record = file.result();
      photo.size = file.size;
      photo.modifiedNs = file.mtimeNs;
      taken = take(photo);
    });
  } catch (const CatalogueError& e) {
    return refusal(e);
  }
  return taken;
}

}  // namespace gallery
