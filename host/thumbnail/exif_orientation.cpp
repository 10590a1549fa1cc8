#include "exif_orientation.h"

#include <libexif/exif-data.h>

#include <memory>

namespace thumbnail {

namespace {

struct ExifDataRelease {
  void operator()(ExifData* data) const { exif_data_unref(data); }
};

}  // namespace

int exifOrientation(std::string_view app1Payload) {
  constexpr int kAsStored = 1;
  const std::unique_ptr<ExifData, ExifDataRelease> data(exif_data_new());
  if (!data || app1Payload.size() > 0xFFFF) return kAsStored;
  // The entries as the file has them: no missing ones added, none changed.
  exif_data_unset_option(data.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
  exif_data_load_data(data.get(), reinterpret_cast<const unsigned char*>(app1Payload.data()),
                      static_cast<unsigned int>(app1Payload.size()));
  const ExifEntry* entry = exif_content_get_entry(data->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
  if (!entry || entry->format != EXIF_FORMAT_SHORT || entry->components != 1 || entry->size < 2) {
    return kAsStored;
  }
  return exif_get_short(entry->data, exif_data_get_byte_order(data.get()));
}

}  // namespace thumbnail
