// exiv2: open the image from the file or the bytes, read its metadata, find the ten keys.
#include <exiv2/exiv2.hpp>

#include "bench/contenders.h"

namespace exifac::bench {
namespace {

// Built once: a key's parse is not part of a file's job.
const std::vector<Exiv2::ExifKey>& keys() {
  static const std::vector<Exiv2::ExifKey> all = [] {
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    std::vector<Exiv2::ExifKey> k;
    for (const char* name :
         {"Exif.Image.Model", "Exif.Image.Artist", "Exif.Photo.ExposureTime", "Exif.Photo.FNumber",
          "Exif.Photo.ISOSpeedRatings", "Exif.Photo.DateTimeOriginal",
          "Exif.Photo.ShutterSpeedValue", "Exif.Photo.ApertureValue", "Exif.Photo.FocalLength",
          "Exif.Photo.UserComment"}) {
      k.emplace_back(name);
    }
    return k;
  }();
  return all;
}

std::size_t findFields(Exiv2::Image::AutoPtr image) {
  image->readMetadata();
  Exiv2::ExifData& exif = image->exifData();
  std::size_t found = 1;
  for (const Exiv2::ExifKey& key : keys()) {
    const auto it = exif.findKey(key);
    if (it != exif.end()) found += static_cast<std::size_t>(it->size());
  }
  return found;
}

std::size_t fromMemory(const Sample& sample) {
  try {
    return findFields(Exiv2::ImageFactory::open(sample.bytes.data(), sample.size()));
  } catch (const std::exception&) {
    return 0;
  }
}

std::size_t fromPath(const Sample& sample) {
  try {
    return findFields(Exiv2::ImageFactory::open(sample.path));
  } catch (const std::exception&) {
    return 0;
  }
}

}  // namespace

void addExiv2Contenders(std::vector<Contender>& out) {
  keys();
  out.push_back({"exiv2", Mode::Memory, fromMemory});
  out.push_back({"exiv2", Mode::Path, fromPath});
}

}  // namespace exifac::bench
