// Photos made for the gallery's tests, its browser stage and its benchmark: landscapes drawn
// here, encoded with TurboJPEG, with an Exif block from the project's fixture builder. They are
// the project's own, so that screenshots of them may be published.
#pragma once

#include <cstdint>
#include <string>

#include "image.h"

namespace gallery::test {

// A landscape of sky, sun, hills and ground with a grain of noise, upright: the sun stands at
// the top left. `palette` picks day, dusk, snow or night; `seed` the hills and the grain.
Image landscape(std::uint32_t width, std::uint32_t height, unsigned palette, unsigned seed);

struct ExifFields {
  std::string camera;  // code page 932 bytes; empty: none
  std::string artist;
  std::string taken;    // "YYYY:MM:DD HH:MM:SS"; empty: none
  int orientation = 0;  // 0: no Orientation entry
};

// The image stored as a camera turned by `fields.orientation` would store it, so that a viewer
// that obeys the orientation shows `upright` as it is; encoded at `quality`, progressive or
// not, with an APP1 Exif block of the fields right after SOI.
std::string photoJpeg(const Image& upright, const ExifFields& fields, int quality,
                      bool progressive);

// UTF-8 text as code page 932 bytes, for the texts of the Exif block.
std::string cp932Of(const std::string& utf8);

}  // namespace gallery::test
