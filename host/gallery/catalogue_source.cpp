#include "catalogue_source.h"

#include <stdexcept>

namespace gallery {

using host::catalogue::CatalogueReader;
using host::catalogue::Condition;

namespace {

// The reader's answer, or its failure thrown as the gallery's other failures still are.
template <typename T>
T taken(host::Expected<T> answer) {
  if (!answer) throw std::runtime_error(answer.error().message);
  return std::move(*answer);
}

}  // namespace

CatalogueSource::CatalogueSource(const std::string& path, std::vector<Condition> conditions)
    : reader_(taken(CatalogueReader::open(path))), conditions_(std::move(conditions)) {}

void CatalogueSource::eachPhoto(const std::function<void(const Photo&)>& take) {
  tree_ = taken(reader_->tree(conditions_));
  const host::Expected<void> each =
      reader_->forEachFile(conditions_, [&](const host::catalogue::StoredFile& file) {
        Photo photo;
        photo.record = file.result();
        photo.size = file.size;
        photo.modifiedNs = file.mtimeNs;
        take(photo);
      });
  if (!each) throw std::runtime_error(each.error().message);
}

}  // namespace gallery
