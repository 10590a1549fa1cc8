// Photos made for the gallery's tests, its browser stage and its benchmark: landscapes drawn
// here, encoded with TurboJPEG, with an Exif block from the project's fixture builder. They are
// the project's own, so that screenshots of them may be published. Beside them, what TurboJPEG's
// own API cannot write, written with libjpeg's: plain CMYK, and files made to cost the decoder.
#pragma once

#include <cstdint>
#include <string>

#include "thumbnail/image.h"

namespace thumbnail::test {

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

// How a CMYK JPEG is written: YCCK by tjCompress2, and CMYK by libjpeg, both with Adobe's segment
// and inverted (255 less the ink); CMYK with no Adobe segment, the ink stored as it is.
enum class CmykCoding { AdobeYcck, AdobeCmyk, PlainCmyk };

// The RGB image as CMYK inks (black the ink that all three share), encoded at quality 95 with
// every component at full resolution.
std::string cmykJpeg(const Image& rgb, CmykCoding coding);

// A grey JPEG written block by block: every DC coefficient 0 (mid grey), every AC one `ac`,
// quantised by 1. Progressive in libjpeg's usual script, its last scan (a refinement of every AC
// coefficient, a pass over every block) repeated until there are `scans`; or sequential, one
// scan. Flat (`ac` 0) it takes a few bytes a scan however large; with `ac` it takes its data.
struct CraftedJpeg {
  std::uint32_t width;
  std::uint32_t height;
  std::int16_t ac;
  bool arithmetic;
  bool progressive;
  std::uint32_t scans;
};
std::string craftedJpeg(const CraftedJpeg& crafted);

// UTF-8 text as code page 932 bytes, for the texts of the Exif block.
std::string cp932Of(const std::string& utf8);

}  // namespace thumbnail::test
