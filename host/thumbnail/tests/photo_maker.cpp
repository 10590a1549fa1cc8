/*
 * Makes the pictures and files that tests feed to the thumbnail code. landscape() draws an upright
 * image from a palette and a seed; photoJpeg() turns it as a camera would store it, encodes it
 * with TurboJPEG and puts an Exif block in. cmykJpeg() derives inks from an RGB image, and
 * craftedJpeg() writes chosen coefficients straight into a file. Both use Compressor where they
 * need libjpeg's own settings. cp932Of() stands apart and converts text.
 */
#include "photo_maker.h"

#include <iconv.h>
// libjpeg's header needs the declarations of stdio first.
#include <jpeglib.h>
#include <turbojpeg.h>
#include <cstdio>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <stdexcept>

#include "tests/support/exif_fixture.h"
#include "tests/support/tags.h"

namespace thumbnail::test {

namespace {

using exifac::test::Bytes;

// Channels from 0 to 255, kept as doubles so that blending and grain lose nothing until channel()
// makes bytes of them.
struct Rgb {
  double r, g, b;
};

struct Palette {
  Rgb skyTop, skyLow, sun, hills, groundNear, groundFar;
};

constexpr std::array<Palette, 4> kPalettes = {{
    {{40, 90, 180}, {170, 210, 240}, {255, 236, 150}, {70, 110, 90}, {70, 130, 50}, {120, 160, 80}},
    {{60, 40, 110}, {250, 150, 90}, {255, 210, 120}, {80, 50, 70}, {90, 70, 50}, {140, 100, 70}},
    {{90, 140, 200},
     {220, 235, 250},
     {255, 250, 220},
     {150, 160, 180},
     {235, 240, 248},
     {210, 220, 235}},
    {{5, 10, 35}, {30, 50, 90}, {240, 240, 210}, {20, 25, 40}, {25, 35, 30}, {35, 45, 50}},
}};

// `t` of 0 gives `a` and 1 gives `b`: halfway from 40 to 170 is 105. Nothing limits `t`, so a
// value above 1 runs on past `b`.
Rgb mix(const Rgb& a, const Rgb& b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Clamped before the cast, as converting a double that does not fit the byte is undefined. The
// fraction is dropped: 105.9 becomes 105.
std::uint8_t channel(double value) {
  return static_cast<std::uint8_t>(std::clamp(value, 0.0, 255.0));
}

// Exif orientation k is undone by turning the image with k's inverse.
int inverseOf(int orientation) {
  // 6 and 8 are quarter turns in opposite directions and undo each other; mirroring, the half turn
  // and both transposes undo themselves.
  return orientation == 6 ? 8 : orientation == 8 ? 6 : orientation;
}

std::string encode(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height,
                   TJPF format, TJSAMP sampling, int quality, int flags) {
  const std::unique_ptr<void, int (*)(tjhandle)> encoder(tjInitCompress(), tjDestroy);
  // Left null so that TurboJPEG allocates the output itself, which is why it must go back through
  // tjFree(), after a failure too.
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  if (!encoder ||
      tjCompress2(encoder.get(), pixels, static_cast<int>(width), 0, static_cast<int>(height),
                  format, &buffer, &size, sampling, quality, flags) != 0) {
    tjFree(buffer);
    throw std::runtime_error("tjCompress2 failed");
  }
  std::string jpeg(reinterpret_cast<const char*>(buffer), size);
  tjFree(buffer);
  return jpeg;
}

std::string encode(const Image& image, int quality, bool progressive) {
  return encode(image.rgb.data(), image.width, image.height, TJPF_RGB, TJSAMP_420, quality,
                progressive ? TJFLAG_PROGRESSIVE : 0);
}

// A libjpeg compressor that writes to memory; its error handler ends the program, which only
// a wrong use of it here can reach.
class Compressor {
 public:
  Compressor() {
    // The error handler has to be in place before the compressor is created, since creating it can
    // already report an error. The memory destination follows, as it is set up in the created
    // object.
    info_.err = jpeg_std_error(&error_);
    jpeg_create_compress(&info_);
    jpeg_mem_dest(&info_, &buffer_, &size_);
  }
  ~Compressor() {
    jpeg_destroy_compress(&info_);
    // jpeg_destroy_compress() leaves the buffer of jpeg_mem_dest() to the caller.
    std::free(buffer_);
  }
  // A copy would share the buffer, and its info_ would still point at the members of the first
  // object.
  Compressor(const Compressor&) = delete;
  Compressor& operator=(const Compressor&) = delete;

  // The compressor for an image of this size and colour space, with libjpeg's defaults.
  jpeg_compress_struct* start(std::uint32_t width, std::uint32_t height, int components,
                              J_COLOR_SPACE space) {
    info_.image_width = width;
    info_.image_height = height;
    info_.input_components = components;
    info_.in_color_space = space;
    // The defaults depend on the input colour space, so it is set before this call; settings of
    // the caller's own come after it, or they would be overwritten.
    jpeg_set_defaults(&info_);
    return &info_;
  }
  // What jpeg_finish_compress wrote.
  std::string bytes() const { return std::string(reinterpret_cast<const char*>(buffer_), size_); }

 private:
  jpeg_compress_struct info_{};
  jpeg_error_mgr error_{};
  unsigned char* buffer_ = nullptr;
  unsigned long size_ = 0;
};

// Each pixel's inks: black what the three channels lack in common, each colour what its channel
// lacks besides; `inverted`, 255 less each.
std::vector<std::uint8_t> inksOf(const Image& rgb, bool inverted) {
  const std::size_t pixels = std::size_t{rgb.width} * rgb.height;
  std::vector<std::uint8_t> inks(pixels * 4);
  // The loop works out 255 less the ink, the inverted form. XOR with 255 turns that into the ink,
  // and XOR with 0 leaves it.
  const unsigned flip = inverted ? 0 : 255;
  for (std::size_t i = 0; i < pixels; ++i) {
    const std::uint8_t* p = &rgb.rgb[i * 3];
    const unsigned light = std::max({p[0], p[1], p[2]});
    for (std::size_t c = 0; c < 3; ++c) {
      // Rounded to nearest. The pixel 200, 100, 50 has light 200 and gives 255, 128, 64 and 200
      // inverted, or 0, 127, 191 and 55 as ink. A black pixel would divide by zero, so it gets no
      // coloured ink.
      const unsigned part = light ? (p[c] * 255u + light / 2) / light : 255;
      inks[i * 4 + c] = static_cast<std::uint8_t>(part ^ flip);
    }
    inks[i * 4 + 3] = static_cast<std::uint8_t>(light ^ flip);
  }
  return inks;
}

// The JPEG with its last scan repeated until it has `scans`.
std::string withScans(const std::string& jpeg, std::uint32_t scans) {
  // Scans are counted by their marker bytes FF DA. Coded data cannot imitate them, because an FF
  // in it is followed by a stuffed zero.
  std::uint32_t have = 0;
  for (std::size_t at = jpeg.find("\xFF\xDA"); at != std::string::npos;
       at = jpeg.find("\xFF\xDA", at + 2)) {
    ++have;
  }
  const std::size_t last = jpeg.rfind("\xFF\xDA");
  // From the last scan's marker up to the two bytes of the end-of-image marker, which is cut off
  // here and put back at the end. A file of 6 scans asked for 10 gets this piece four more times;
  // one that has enough stays the same.
  const std::string scan = jpeg.substr(last, jpeg.size() - 2 - last);
  std::string repeated = jpeg.substr(0, jpeg.size() - 2);
  for (; have < scans; ++have) repeated += scan;
  return repeated + "\xFF\xD9";
}

Bytes exifBlock(const ExifFields& fields) {
  using namespace exifac::test;
  ExifFixture fixture;
  FixtureIfd& ifd0 = fixture.ifd0Chain[0];
  if (!fields.camera.empty()) ifd0.push_back(text(kModel, fields.camera));
  if (fields.orientation != 0) {
    ifd0.push_back(shorts(kOrientation, {static_cast<std::uint16_t>(fields.orientation)}));
  }
  if (!fields.artist.empty()) ifd0.push_back(text(kArtist, fields.artist));
  // The exposure values hang on `taken` as well: without it neither the pointer nor the chain
  // behind it is written.
  if (!fields.taken.empty()) {
    ifd0.push_back(exifPointer());
    fixture.exifChain = {{rational(kExposureTime, 1, 250), rational(kFNumber, 56, 10),
                          shorts(kIsoSpeed, {200}), text(kDateTimeOriginal, fields.taken),
                          rational(kFocalLength, 35, 1)}};
  }
  return segment(0xE1, exifPayload(fixture.tiff()));
}

}  // namespace

Image landscape(std::uint32_t width, std::uint32_t height, unsigned palette, unsigned seed) {
  // Numbers past the last palette start again: 5 picks the second.
  const Palette& p = kPalettes[palette % kPalettes.size()];
  std::mt19937 random(seed);
  // From 0 to 999 / 159 = 6.28, about one full turn of the sine, so that the seed shifts the hills
  // sideways.
  const double phase = static_cast<double>(random() % 1000) / 159.0;
  const double w = width;
  const double h = height;
  const double sunX = 0.22 * w;
  const double sunY = 0.22 * h;
  const double sunRadius = 0.08 * std::min(w, h);
  Image image{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 3)};
  // Column by column, since the hill and ground lines depend on x alone. The order also settles
  // which pixel gets which random number, so swapping the loops would change the pictures of a
  // given seed.
  for (std::uint32_t x = 0; x < width; ++x) {
    const double u = x / w;
    const double hill = h * (0.55 + 0.07 * std::sin(6.0 * u + phase) + 0.03 * std::sin(17.0 * u));
    const double ground = h * (0.7 + 0.02 * std::sin(9.0 * u + 2 * phase));
    for (std::uint32_t y = 0; y < height; ++y) {
      Rgb colour;
      const double dx = x - sunX;
      const double dy = y - sunY;
      // Front to back: ground hides hills, and hills hide the sun. Hills begin between 0.45 and
      // 0.65 of the height and ground between 0.68 and 0.72, so a strip of hills remains between
      // them in all but tiny images.
      if (y >= ground) {
        colour = mix(p.groundFar, p.groundNear, (y - ground) / (h - ground + 1));
      } else if (y >= hill) {
        colour = p.hills;
      } else if (dx * dx + dy * dy < sunRadius * sunRadius) {
        colour = p.sun;
      } else {
        // Reaches skyLow at 0.6 of the height. Where the hills begin lower, the blend runs
        // slightly past it and channel() limits the result.
        colour = mix(p.skyTop, p.skyLow, y / h / 0.6);
      }
      // From -12 to 12, the same for all three channels, so that it changes the lightness and
      // hardly the hue.
      const double grain = static_cast<double>(random() % 25) - 12.0;
      std::uint8_t* pixel = &image.rgb[(std::size_t{y} * width + x) * 3];
      pixel[0] = channel(colour.r + grain);
      pixel[1] = channel(colour.g + grain);
      pixel[2] = channel(colour.b + grain);
    }
  }
  return image;
}

std::string photoJpeg(const Image& upright, const ExifFields& fields, int quality,
                      bool progressive) {
  // Qualified because the parameter `upright` hides the function. For orientation 6 a 40 x 30
  // picture is stored as 30 x 40, and turning that by 6 gives the picture back.
  const Image stored = thumbnail::upright(upright, inverseOf(fields.orientation));
  std::string jpeg = encode(stored, quality, progressive);
  const Bytes app1 = exifBlock(fields);
  // Right behind the two bytes of the start-of-image marker, ahead of the encoder's own segments.
  jpeg.insert(2, reinterpret_cast<const char*>(app1.data()), app1.size());
  return jpeg;
}

std::string cmykJpeg(const Image& rgb, CmykCoding coding) {
  const std::vector<std::uint8_t> inks = inksOf(rgb, coding != CmykCoding::PlainCmyk);
  constexpr int kQuality = 95;
  if (coding == CmykCoding::AdobeYcck) {
    // TurboJPEG stores CMYK pixels as YCCK, and 4:4:4 keeps each channel at full resolution.
    return encode(inks.data(), rgb.width, rgb.height, TJPF_CMYK, TJSAMP_444, kQuality, 0);
  }
  Compressor compressor;
  jpeg_compress_struct* info = compressor.start(rgb.width, rgb.height, 4, JCS_CMYK);
  // After start(), whose defaults set this flag too, and before compression starts.
  info->write_Adobe_marker = coding == CmykCoding::AdobeCmyk;
  jpeg_set_quality(info, kQuality, TRUE);
  jpeg_start_compress(info, TRUE);
  while (info->next_scanline < info->image_height) {
    // libjpeg asks for a pointer to writable samples but only reads them. Each call moves
    // next_scanline on, which ends the loop.
    auto* row = const_cast<JSAMPLE*>(&inks[std::size_t{info->next_scanline} * rgb.width * 4]);
    jpeg_write_scanlines(info, &row, 1);
  }
  jpeg_finish_compress(info);
  return compressor.bytes();
}

std::string craftedJpeg(const CraftedJpeg& crafted) {
  Compressor compressor;
  jpeg_compress_struct* info = compressor.start(crafted.width, crafted.height, 1, JCS_GRAYSCALE);
  info->arith_code = crafted.arithmetic;
  if (crafted.progressive) jpeg_simple_progression(info);
  std::array<unsigned, 64> ones{};
  // With quantiser steps of 1 the decoder gets back the very coefficients stored here.
  ones.fill(1);
  jpeg_add_quant_table(info, 0, ones.data(), 100, TRUE);
  const JDIMENSION across = (crafted.width + 7) / 8;
  const JDIMENSION down = (crafted.height + 7) / 8;
  const auto common = reinterpret_cast<j_common_ptr>(info);
  jvirt_barray_ptr blocks =
      info->mem->request_virt_barray(common, JPOOL_IMAGE, TRUE, across, down, 1);
  // Makes the requested array usable, so the request comes before it and filling the blocks after
  // it. The coding itself happens in jpeg_finish_compress(), which reads the filled blocks.
  jpeg_write_coefficients(info, &blocks);
  for (JDIMENSION y = 0; y < down; ++y) {
    JBLOCKROW row = info->mem->access_virt_barray(common, blocks, y, 1, TRUE)[0];
    // Sets the 63 coefficients after the first; the first stays 0, as the array was requested
    // zeroed.
    for (JDIMENSION x = 0; x < across; ++x) std::fill(row[x] + 1, row[x] + 64, crafted.ac);
  }
  jpeg_finish_compress(info);
  const std::string jpeg = compressor.bytes();
  // `scans` has no effect on a file that is not progressive.
  return crafted.progressive ? withScans(jpeg, crafted.scans) : jpeg;
}

std::string cp932Of(const std::string& utf8) {
  const iconv_t opened = iconv_open("CP932", "UTF-8");
  // iconv_open() reports failure as -1, not null, so this is checked before the pointer takes
  // ownership and would close it.
  if (opened == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no CP932 converter");
  const std::unique_ptr<void, int (*)(iconv_t)> converter(opened, iconv_close);
  std::string in = utf8;
  // Code page 932 uses at most two bytes a character, so two for each UTF-8 byte always suffice. A
  // kana of three bytes gets room for 7, fills 2 and leaves 5, and the resize below keeps 2.
  std::string out(utf8.size() * 2 + 1, '\0');
  char* from = in.data();
  char* to = out.data();
  std::size_t fromLeft = in.size();
  std::size_t toLeft = out.size();
  if (iconv(converter.get(), &from, &fromLeft, &to, &toLeft) == static_cast<std::size_t>(-1)) {
    throw std::runtime_error("not code page 932: " + utf8);
  }
  out.resize(out.size() - toLeft);
  return out;
}

}  // namespace thumbnail::test
