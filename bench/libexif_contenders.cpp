// libexif: load the Exif data from the file or the bytes, then look up the ten entries.
#include <libexif/exif-data.h>

#include "bench/contenders.h"

namespace exifac::bench {
namespace {

// Each lookup searches a single directory, so the tags are split by the IFD they are looked up in.
constexpr ExifTag kIfd0Tags[] = {EXIF_TAG_MODEL, EXIF_TAG_ARTIST};
constexpr ExifTag kExifTags[] = {EXIF_TAG_EXPOSURE_TIME,       EXIF_TAG_FNUMBER,
                                 EXIF_TAG_ISO_SPEED_RATINGS,   EXIF_TAG_DATE_TIME_ORIGINAL,
                                 EXIF_TAG_SHUTTER_SPEED_VALUE, EXIF_TAG_APERTURE_VALUE,
                                 EXIF_TAG_FOCAL_LENGTH,        EXIF_TAG_USER_COMMENT};

// Takes over the caller's reference to `data` and drops it before returning. The sum starts at 1,
// so 0 means that loading gave nothing, while a loaded file with none of the tags still gives 1.
std::size_t findFields(ExifData* data) {
  if (data == nullptr) return 0;
  std::size_t found = 1;
  for (ExifTag tag : kIfd0Tags) {
    if (const ExifEntry* e = exif_content_get_entry(data->ifd[EXIF_IFD_0], tag)) found += e->size;
  }
  for (ExifTag tag : kExifTags) {
    if (const ExifEntry* e = exif_content_get_entry(data->ifd[EXIF_IFD_EXIF], tag))
      found += e->size;
  }
  // The entries belong to `data`, so this must follow the last read of a size.
  exif_data_unref(data);
  return found;
}

std::size_t fromMemory(const Sample& sample) {
  return findFields(exif_data_new_from_data(sample.bytes.data(), sample.size()));
}

std::size_t fromPath(const Sample& sample) {
  return findFields(exif_data_new_from_file(sample.path.c_str()));
}

}  // namespace

void addLibexifContenders(std::vector<Contender>& out) {
  out.push_back({"libexif", Mode::Memory, fromMemory});
  out.push_back({"libexif", Mode::Path, fromPath});
}

}  // namespace exifac::bench
