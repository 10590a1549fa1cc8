#include "catalogue_source.h"

namespace gallery {

using host::catalogue::Condition;

CatalogueSource::CatalogueSource(const std::string& path, std::vector<Condition> conditions)
    : reader_(path), conditions_(std::move(conditions)) {}

void CatalogueSource::eachPhoto(const std::function<void(const Photo&)>& take) {
  tree_ = reader_.tree(conditions_);
  reader_.forEachFile(conditions_, [&](const host::catalogue::StoredFile& file) {
    Photo photo;
    photo.record = file.result();
    photo.size = file.size;
    photo.modifiedNs = file.mtimeNs;
    take(photo);
  });
}

}  // namespace gallery
