/*
 * Checks the thumbnailer from JPEG bytes to upright pixels, with images drawn and encoded in
 * memory, so that the right colours and sizes are known beforehand. Most checks pass bytes
 * straight to thumbnailOf; those for files write into a temporary folder and go through
 * thumbnailOfFile, which also encodes its results. Colours are sampled at fractions of the width
 * and height, so one check serves a picture at whatever scale it was decoded. Refusals are matched
 * by their message, and small files with altered headers or repeated scans reach limits that would
 * otherwise need huge ones. The last test runs corpus files, whole and damaged, and asks only for
 * a well-formed result or a reason.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "core/file_bytes.h"
#include "photo_maker.h"
#include "tests/support/corpus.h"
#include "tests/support/files.h"
#include "thumbnail/icc_profile.h"
#include "thumbnail/jpeg_frame.h"
#include "thumbnail/thumbnail.h"

namespace thumbnail {
namespace {

struct Colour {
  int r, g, b;
};

// 640 x 480 in four quarters: by default red, green above; blue, white below.
Image quarters(const std::array<Colour, 4>& colours = {
                   {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}}}) {
  // Rows are packed with no padding, three bytes a pixel, which is the layout that near and the
  // encoders index by. At 640 x 480 the decoder can halve the image to exactly 320 x 240.
  Image image{640, 480, std::vector<std::uint8_t>(640 * 480 * 3)};
  for (std::size_t y = 0; y < image.height; ++y) {
    for (std::size_t x = 0; x < image.width; ++x) {
      const bool right = x >= image.width / 2;
      const bool low = y >= image.height / 2;
      // The lower half adds 2 and the right half adds 1: pixel (400, 100) takes colour 1, pixel
      // (100, 300) colour 2 and pixel (400, 300) colour 3.
      const Colour c = colours[(low ? 2u : 0u) + (right ? 1u : 0u)];
      std::uint8_t* pixel = &image.rgb[(y * image.width + x) * 3];
      pixel[0] = static_cast<std::uint8_t>(c.r);
      pixel[1] = static_cast<std::uint8_t>(c.g);
      pixel[2] = static_cast<std::uint8_t>(c.b);
    }
  }
  return image;
}

// Whether the pixel at the given fractions of the width and height is within `tolerance` of `c`.
::testing::AssertionResult near(const Image& image, double u, double v, Colour c,
                                int tolerance = 48) {
  // Both fractions must be at least 0 and below 1: a `u` of 1 would give x = width, the first
  // pixel of the next row, and a `v` of 1 would read past the buffer. In a 320 x 240 image, 0.25
  // and 0.75 give pixel (80, 180).
  const auto x = static_cast<std::size_t>(u * image.width);
  const auto y = static_cast<std::size_t>(v * image.height);
  const std::uint8_t* p = &image.rgb[(y * image.width + x) * 3];
  // Each channel is compared by itself and strictly: with the default tolerance a difference of 47
  // passes and one of 48 does not.
  if (std::abs(p[0] - c.r) < tolerance && std::abs(p[1] - c.g) < tolerance &&
      std::abs(p[2] - c.b) < tolerance) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << int{p[0]}
                                       << ", " << int{p[1]} << ", " << int{p[2]};
}

// Samples the middle of each quarter, far from the borders, where scaling and shared chroma mix
// neighbouring colours. The four differ from one another, so a turned or mirrored result puts a
// wrong colour at some sample. It holds only for the default colours of quarters.
void expectQuarters(const Image& image) {
  EXPECT_TRUE(near(image, 0.25, 0.25, {255, 0, 0}));
  EXPECT_TRUE(near(image, 0.75, 0.25, {0, 255, 0}));
  EXPECT_TRUE(near(image, 0.25, 0.75, {0, 0, 255}));
  EXPECT_TRUE(near(image, 0.75, 0.75, {255, 255, 255}));
}

// Why no thumbnail was made, as a file not read; "made" when one was.
std::string failureOf(const host::Expected<Thumbnail>& thumbnail) {
  if (thumbnail) return "made";
  // An EXPECT does not end the function, so the message is still returned and the caller's own
  // comparison runs as well.
  EXPECT_EQ(thumbnail.error().kind, host::ErrorKind::NotRead);
  return thumbnail.error().message;
}

TEST(Thumbnail, EveryOrientationComesOutUprightAt320) {
  const Image scene = quarters();
  // 0 writes no Orientation entry, which must act like 1; 1 to 8 are the values Exif defines. From
  // 5 on, the stored image is 480 x 640, so 320 x 240 comes out only if the turn is applied with
  // the sides exchanged.
  for (int orientation = 0; orientation <= 8; ++orientation) {
    for (const bool progressive : {false, true}) {
      SCOPED_TRACE(testing::Message()
                   << "orientation " << orientation << ", progressive " << progressive);
      const host::Expected<Thumbnail> thumbnail =
          thumbnailOf(test::photoJpeg(scene, {"cam", "", "", orientation}, 90, progressive));
      ASSERT_TRUE(thumbnail) << thumbnail.error().message;
      ASSERT_EQ(thumbnail->decoded, Decoded::Whole);
      EXPECT_EQ(thumbnail->image.width, 320u);
      EXPECT_EQ(thumbnail->image.height, 240u);
      expectQuarters(thumbnail->image);
    }
  }
}

// The inks of a CMYK file become light as its writer stored them: inverted beside Adobe's
// segment (whether coded as YCCK or as CMYK), as they are without it. Read the other way, each
// of these colours would come out near its complement.
TEST(Thumbnail, CmykFilesComeOutInTheirColours) {
  const std::array<Colour, 4> colours = {
      {{230, 40, 40}, {40, 200, 90}, {30, 60, 210}, {200, 170, 120}}};
  for (const test::CmykCoding coding :
       {test::CmykCoding::AdobeYcck, test::CmykCoding::AdobeCmyk, test::CmykCoding::PlainCmyk}) {
    SCOPED_TRACE(testing::Message() << "coding " << static_cast<int>(coding));
    const host::Expected<Thumbnail> thumbnail =
        thumbnailOf(test::cmykJpeg(quarters(colours), coding));
    ASSERT_TRUE(thumbnail) << thumbnail.error().message;
    ASSERT_EQ(thumbnail->decoded, Decoded::Whole);
    EXPECT_EQ(thumbnail->image.width, 320u);
    EXPECT_EQ(thumbnail->image.height, 240u);
    // The tolerance is far tighter than the default, since these files are encoded at quality 95.
    // The complement of the first colour, (230, 40, 40), is (25, 215, 215), well outside it.
    EXPECT_TRUE(near(thumbnail->image, 0.25, 0.25, colours[0], 10));
    EXPECT_TRUE(near(thumbnail->image, 0.75, 0.25, colours[1], 10));
    EXPECT_TRUE(near(thumbnail->image, 0.25, 0.75, colours[2], 10));
    EXPECT_TRUE(near(thumbnail->image, 0.75, 0.75, colours[3], 10));
  }
}

TEST(Thumbnail, SmallImagesKeepTheirSizeAndLargeOnesTheirShape) {
  // The longer side becomes 320 and the other is rounded to nearest: 2000 * 320 / 3000 = 213.3
  // gives 213, 1000 * 320 / 3000 = 106.7 gives 107, and 16 * 320 / 4000 = 1.28 gives 1. An image
  // whose longer side is 320 or less is left as it is.
  const struct {
    std::uint32_t width, height, thumbWidth, thumbHeight;
  } cases[] = {{100, 60, 100, 60},
               {320, 200, 320, 200},
               {3000, 2000, 320, 213},
               {1000, 3000, 107, 320},
               {4000, 16, 320, 1}};
  for (const auto& c : cases) {
    const host::Expected<Thumbnail> thumbnail =
        thumbnailOf(test::photoJpeg(test::landscape(c.width, c.height, 0, 1), {}, 80, false));
    ASSERT_TRUE(thumbnail) << thumbnail.error().message;
    ASSERT_EQ(thumbnail->decoded, Decoded::Whole);
    EXPECT_EQ(thumbnail->image.width, c.thumbWidth) << c.width << " x " << c.height;
    EXPECT_EQ(thumbnail->image.height, c.thumbHeight) << c.width << " x " << c.height;
  }
}

TEST(Thumbnail, AFileCutShortShowsWhatDecoded) {
  std::string jpeg = test::photoJpeg(quarters(), {}, 90, false);
  // The file is not progressive, so its data runs from the top row down and the first six tenths
  // hold the upper quarters. Only those two are sampled below; the lower ones depend on where the
  // cut falls.
  jpeg.resize(jpeg.size() * 6 / 10);
  const host::Expected<Thumbnail> thumbnail = thumbnailOf(jpeg);
  ASSERT_TRUE(thumbnail) << thumbnail.error().message;
  ASSERT_EQ(thumbnail->decoded, Decoded::Partly);
  EXPECT_NE(thumbnail->warning.find("Premature end"), std::string::npos) << thumbnail->warning;
  EXPECT_TRUE(near(thumbnail->image, 0.25, 0.25, {255, 0, 0}));
  EXPECT_TRUE(near(thumbnail->image, 0.75, 0.25, {0, 255, 0}));
}

// The offset of the first frame header of a JPEG made here: baseline, progressive, or
// progressive with arithmetic coding.
std::size_t frameAt(const std::string& jpeg) {
  // Stops one byte early because each step reads a pair. The first match is taken without walking
  // the segments, and the frame header comes before any scan data.
  for (std::size_t i = 0; i + 1 < jpeg.size(); ++i) {
    const char marker = jpeg[i + 1];
    if (jpeg[i] == '\xFF' && (marker == '\xC0' || marker == '\xC2' || marker == '\xCA')) return i;
  }
  return std::string::npos;
}

// The JPEG with its frame header claiming another size.
std::string claiming(std::string jpeg, unsigned width, unsigned height) {
  // The JPEG must hold a frame header, for the result is used unchecked. After the marker (2
  // bytes), the segment length (2) and the precision (1) come height, then width, each two bytes
  // with the high one first: 20000 is 0x4E20, stored as 4E 20. Sizes above 65535 do not fit.
  const std::size_t at = frameAt(jpeg);
  jpeg[at + 5] = static_cast<char>(height >> 8);
  jpeg[at + 6] = static_cast<char>(height & 0xFF);
  jpeg[at + 7] = static_cast<char>(width >> 8);
  jpeg[at + 8] = static_cast<char>(width & 0xFF);
  return jpeg;
}

TEST(Thumbnail, WhatTheLimitsRefuseNeverReachesTheDecoder) {
  const std::string baseline = test::photoJpeg(test::landscape(64, 48, 0, 1), {}, 80, false);
  const std::string progressive = test::photoJpeg(test::landscape(64, 48, 0, 1), {}, 80, true);
  // Flat grey, whose refinement scans take a few bytes each whatever the size claimed.
  const std::string refined = test::craftedJpeg({64, 64, 0, false, true, 500});
  const std::string arithmetic = test::craftedJpeg({64, 64, 0, true, true, 13});
  // The work is blocks times scans, with 8 x 8 pixels to a block. 16000 x 8000 is 2000 * 1000 =
  // 2000000 blocks, times 500 scans; 1000 x 1000 is 125 * 125 = 15625 blocks, times 13 scans is
  // 203125. That last count is under the plain limit of 16000000 and is refused only because
  // arithmetic coding divides the limit.
  const struct {
    const char* what;
    std::string jpeg;
    const char* failure;
  } cases[] = {
      {"20000 x 20000", claiming(baseline, 20000, 20000), "declares 20000 x 20000 pixels"},
      // 144 million pixels are allowed, but not progressive: 432 MiB of coefficients.
      {"progressive 12000 x 12000", claiming(progressive, 12000, 12000), "MiB of coefficients"},
      // 2 million blocks, 244 MiB of coefficients, allowed; but not 500 passes over them.
      {"500 scans of 16000 x 8000", claiming(refined, 16000, 8000),
       "its 500 scans would decode 1000000000 blocks in all, more than the limit of 16000000"},
      {"13 arithmetic-coded scans of 1000 x 1000", claiming(arithmetic, 1000, 1000),
       "its 13 scans would decode 203125 arithmetic-coded blocks in all, more than the limit of "
       "125000"},
      {"not a JPEG", "GIF89a", "not a JPEG"},
      {"empty", "", "not a JPEG"},
  };
  for (const auto& c : cases) {
    const host::Expected<Thumbnail> thumbnail = thumbnailOf(c.jpeg);
    // Had a thumbnail been made, failureOf would return "made", which holds none of the expected
    // texts, so the case fails then too.
    EXPECT_NE(failureOf(thumbnail).find(c.failure), std::string::npos)
        << c.what << ": " << failureOf(thumbnail);
  }
  // The image has 64 * 48 = 3072 pixels, one more than allowed here. The other two limits are set
  // high so that they cannot be what refuses it.
  EXPECT_NE(failureOf(thumbnailOf(baseline, {64 * 48 - 1, 1 << 30, 1 << 30})).find("limit of 3071"),
            std::string::npos);
  // Each limit of work lets through exactly what it names: 64 blocks, 10 scans.
  const std::string ten = test::craftedJpeg({64, 64, 0, false, true, 10});
  const std::string tenArithmetic = test::craftedJpeg({64, 64, 0, true, true, 10});
  EXPECT_TRUE(thumbnailOf(ten, {1 << 30, 1 << 30, 640}));
  EXPECT_NE(failureOf(thumbnailOf(ten, {1 << 30, 1 << 30, 639})).find("limit of 639"),
            std::string::npos);
  // The limit is divided by the cost in whole numbers: 640 times the cost gives 640 blocks, just
  // enough, while one less rounds down to 639 and refuses the same file.
  EXPECT_TRUE(thumbnailOf(tenArithmetic, {1 << 30, 1 << 30, 640 * kArithmeticBlockCost}));
  EXPECT_NE(
      failureOf(thumbnailOf(tenArithmetic, {1 << 30, 1 << 30, 640 * kArithmeticBlockCost - 1}))
          .find("limit of 639"),
      std::string::npos);
  // Below the limits a baseline file of that size goes to the decoder, which shows what its
  // data holds.
  EXPECT_EQ(thumbnailOf(claiming(baseline, 12000, 12000))->decoded, Decoded::Partly);
}

TEST(Thumbnail, AtMost500ScansAreRead) {
  // An 8 x 8 image is a single block, so 500 passes come to 500 blocks and the limit of work stays
  // far off: the number of scans alone decides.
  EXPECT_TRUE(thumbnailOf(test::craftedJpeg({8, 8, 0, false, true, 500})));
  EXPECT_EQ(failureOf(thumbnailOf(test::craftedJpeg({8, 8, 0, false, true, 501}))),
            "has 501 scans, more than the limit of 500 scans");
  const std::string progressive = test::photoJpeg(test::landscape(64, 48, 0, 1), {}, 80, true);
  // Takes the last scan from its start marker up to the two bytes of the end-of-image marker.
  // Searching backwards cannot stop inside the coded data, where an FF byte is followed by 00 or a
  // restart marker.
  const std::size_t lastScan = progressive.rfind("\xFF\xDA");
  const std::string scan = progressive.substr(lastScan, progressive.size() - 2 - lastScan);
  // The end-of-image marker is left off so that the added scans still belong to the image; it is
  // put back after the last of them.
  std::string many = progressive.substr(0, progressive.size() - 2);
  for (int i = 0; i < 600; ++i) many += scan;
  const host::Expected<Thumbnail> thumbnail = thumbnailOf(many + "\xFF\xD9");
  EXPECT_NE(failureOf(thumbnail).find("500 scans"), std::string::npos) << failureOf(thumbnail);
}

TEST(Thumbnail, OfAFileEncodedOrWhyNot) {
  const exifac::test::TempFolder folder;
  const std::string photo = (folder.path() / "a.jpg").string();
  ASSERT_TRUE(exifac::test::writeFile(
      photo, test::photoJpeg(test::landscape(400, 300, 0, 1), {}, 80, false)));
  const host::Expected<Thumbnail> made = thumbnailOfFile(photo);
  ASSERT_TRUE(made) << made.error().message;
  EXPECT_EQ(made->decoded, Decoded::Whole);
  // The encoded thumbnail goes back in as input, which shows that it is a readable JPEG of the
  // expected width, not merely some bytes.
  EXPECT_EQ(thumbnailOf(made->jpeg)->image.width, 320u);
  std::string bytes;
  // A limit one byte below the file's size must already refuse it. The message gives the limit in
  // whole MiB, so this small one shows as 0.
  const host::Expected<void> read =
      host::readWholeFile(photo, std::filesystem::file_size(photo) - 1, bytes);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().message, "larger than the limit of 0 MiB");

  ASSERT_TRUE(exifac::test::writeFile(photo, "not a photo"));
  EXPECT_EQ(failureOf(thumbnailOfFile(photo)), "not a JPEG: no start-of-image marker");
  EXPECT_EQ(failureOf(thumbnailOfFile((folder.path() / "none.jpg").string())),
            "not readable: No such file or directory");
  // Only the photo itself may be in the folder: making thumbnails, or failing to, leaves no file
  // beside the source.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

// An ICC profile of two APP2 segments, as a profile too long for one is stored.
std::string iccProfile() {
  std::string segments;
  for (const char part : {'\1', '\2'}) {
    // The length 12 keeps the zero byte that ends the identifier; without it the string would stop
    // at 11. Then come the segment's number, counted from 1, and the total of 2.
    const std::string payload = std::string("ICC_PROFILE\0", 12) + part + '\2' + "profile bytes";
    // The length field counts its own two bytes but not the marker: the payload is 12 + 2 + 13 =
    // 27 bytes, so 29 is written, as 00 1D.
    segments += std::string("\xFF\xE2") + char((payload.size() + 2) >> 8) +
                char((payload.size() + 2) & 0xFF) + payload;
  }
  return segments;
}

// The display copy: its size (never enlarged), upright, the thumbnail scaled from it, and the
// profile kept unless the inks were turned into light.
TEST(Thumbnail, DisplayCopiesOfOneDecoding) {
  struct Case {
    const char* name;
    std::string jpeg;
    std::uint32_t side;
    std::uint32_t width, height;  // of the display copy
    bool profile;
  };
  const Image wide = test::landscape(3000, 2000, 0, 1);
  // Orientation 6 stores the picture as 2000 x 3000, so the landscape sizes expected below also
  // show that the display copy was turned.
  const std::string turned = test::photoJpeg(wide, {"", "", "", 6}, 85, false);
  const std::string cmyk =
      test::cmykJpeg(test::landscape(1200, 900, 1, 2), test::CmykCoding::AdobeCmyk);
  // The shorter sides follow from rounding: 2048 * 2 / 3 = 1365.3 gives 1365 and 640 * 2 / 3 =
  // 426.7 gives 427. The 800 x 600 photo is smaller than the side asked for and stays so.
  const Case cases[] = {
      {"turned 90, default side", withSegments(turned, iccProfile()), kDisplaySide, 2048, 1365,
       true},
      {"turned 90, least side", turned, kLeastDisplaySide, 640, 427, false},
      {"smaller than asked", test::photoJpeg(test::landscape(800, 600, 2, 3), {}, 85, true),
       kDisplaySide, 800, 600, false},
      {"CMYK with a profile", withSegments(cmyk, iccProfile()), 1000, 1000, 750, false},
  };
  const exifac::test::TempFolder folder;
  const std::string photo = (folder.path() / "a.jpg").string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(exifac::test::writeFile(photo, c.jpeg));
    const host::Expected<Thumbnail> made = thumbnailOfFile(photo, c.side);
    ASSERT_TRUE(made) << made.error().message;
    // The size is read back from the encoded copy's header and compared apart from the pixels it
    // was made from, as either could be wrong alone.
    const host::Expected<JpegFrame> frame = readJpegFrame(made->displayJpeg);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->width, c.width);
    EXPECT_EQ(frame->height, c.height);
    EXPECT_EQ(made->display.width, c.width);
    EXPECT_EQ(made->display.height, c.height);
    // The thumbnail is scaled from a display copy whose sides were already rounded, so its height
    // may be off by up to a pixel. The leading 1.0 makes the whole calculation floating-point.
    EXPECT_NEAR(made->image.height, 1.0 * made->image.width * c.height / c.width, 1.0);
    EXPECT_EQ(std::max(made->image.width, made->image.height), kThumbnailSide);
    EXPECT_EQ(iccSegments(made->displayJpeg), c.profile ? iccProfile() : "");
    EXPECT_EQ(iccSegments(made->jpeg), "");
  }
  // Upright: the sun of the landscape stands at the top left, brighter than the ground.
  ASSERT_TRUE(exifac::test::writeFile(photo, turned));
  const Image upright = thumbnailOfFile(photo, kDisplaySide)->display;
  const auto brightness = [&](double u, double v) {
    // The row is cut to a whole number before it is multiplied by the width; a fraction of a row
    // left in would move the sample sideways.
    const std::uint8_t* p =
        &upright.rgb[(static_cast<std::size_t>(v * upright.height) * upright.width +
                      static_cast<std::size_t>(u * upright.width)) *
                     3];
    return p[0] + p[1] + p[2];
  };
  EXPECT_GT(brightness(0.22, 0.22), brightness(0.78, 0.78));
}

// Every file of the corpus, and each cut short and garbled: the thumbnailer gives a thumbnail of
// the right size or says why not, and (under the sanitizers) reads and writes nothing it should
// not.
using CorpusThumbnail = exifac::test::CorpusTest;

TEST_F(CorpusThumbnail, FilesCutAndGarbled) {
  // The fixed seed gives the same sequence of random numbers in each run, so a failure can be
  // repeated with the same corpus.
  std::mt19937 random(19);
  std::size_t made = 0;
  std::size_t failed = 0;
  for (const char* sub : {"real", "adversarial"}) {
    for (const std::filesystem::path& path : exifac::test::corpusFiles(sub)) {
      std::string bytes;
      const host::Expected<void> read = host::readWholeFile(path.string(), kMostFileBytes, bytes);
      ASSERT_TRUE(read) << path << read.error().message;
      std::vector<std::string> variants = {bytes, bytes.substr(0, bytes.size() / 3),
                                           bytes.substr(0, bytes.size() * 2 / 3)};
      // A file of two bytes or fewer gets no garbled variants: the remainder below would be taken
      // by zero, or by a size wrapped round.
      for (int k = 0; k < 2 && bytes.size() > 2; ++k) {
        std::string garbled = bytes;
        for (int flips = 0; flips < 16; ++flips) {
          // The first two bytes are kept so that a garbled JPEG still begins with its
          // start-of-image marker and gets past that check. For 100 bytes the index runs from 2 to
          // 99; the same byte may be hit twice.
          garbled[2 + random() % (garbled.size() - 2)] = static_cast<char>(random());
        }
        variants.push_back(garbled);
      }
      for (const std::string& variant : variants) {
        const host::Expected<Thumbnail> thumbnail = thumbnailOf(variant);
        if (!thumbnail) {
          // A refusal is a valid outcome for any variant, even an undamaged file, as long as it
          // gives a reason.
          EXPECT_FALSE(thumbnail.error().message.empty()) << path;
          ++failed;
          continue;
        }
        ++made;
        EXPECT_GE(thumbnail->image.width, 1u) << path;
        EXPECT_GE(thumbnail->image.height, 1u) << path;
        EXPECT_LE(std::max(thumbnail->image.width, thumbnail->image.height), kThumbnailSide)
            << path;
        // The width is widened first so that the product is taken in std::size_t. The buffer must
        // match the size exactly, since readers of the image index it by width and height alone.
        EXPECT_EQ(thumbnail->image.rgb.size(),
                  std::size_t{thumbnail->image.width} * thumbnail->image.height * 3);
      }
    }
  }
  // Without these two counts an empty corpus, or a thumbnailer that refused or accepted
  // everything, would pass the loop unnoticed.
  EXPECT_GT(made, 0u);
  EXPECT_GT(failed, 0u);
}

}  // namespace
}  // namespace thumbnail
