/*
 * Checks the walk over a JPEG's segments on small files put together byte by byte. segment() wraps
 * a payload, frameHeader() and scanHeader() build on it, and the tests join the strings behind
 * kSoi and hand them to readJpegFrame(). Tables of cases state the size, memory, scans, colour
 * model or fault that must come out. Two tests also read files that an encoder wrote, by way of
 * photoJpeg().
 */
#include <gtest/gtest.h>

#include <string>

#include "photo_maker.h"
#include "thumbnail/jpeg_frame.h"

namespace thumbnail {
namespace {

// A segment with its marker and length.
std::string segment(unsigned char marker, const std::string& payload) {
  // The length counts its own two bytes but not the marker, and goes out high byte first: the
  // payload "table" gives 7, written 00 07. Its 16 bits leave room for a payload of at most 65533
  // bytes.
  const std::size_t length = payload.size() + 2;
  return std::string{'\xFF', static_cast<char>(marker), static_cast<char>(length >> 8),
                     static_cast<char>(length & 0xFF)} +
         payload;
}

// A frame header of `width` x `height` with components of the given sampling factors (0xHV).
std::string frameHeader(unsigned char marker, unsigned width, unsigned height,
                        const std::string& factors) {
  // The braces list single bytes, so a zero among them counts as one. The 8 is the sample
  // precision, and the height stands before the width.
  std::string payload{8,
                      static_cast<char>(height >> 8),
                      static_cast<char>(height & 0xFF),
                      static_cast<char>(width >> 8),
                      static_cast<char>(width & 0xFF),
                      static_cast<char>(factors.size())};
  // Ids run from 1, the same that scanHeader() names. The third byte, the number of the
  // quantisation table, is not looked at by readJpegFrame().
  for (std::size_t i = 0; i < factors.size(); ++i) {
    payload += std::string{static_cast<char>(i + 1), factors[i], 0};
  }
  return segment(marker, payload);
}

// A scan header of components 1 to `components`, or of the one component `only`.
std::string scanHeader(unsigned components, unsigned only = 0) {
  // The count byte stays `components` even when `only` is given, so a scan of one component is
  // scanHeader(1, id). Zero can mean "none given" because frameHeader() starts its ids at 1.
  std::string payload{static_cast<char>(components)};
  for (unsigned i = 0; i < components; ++i) {
    payload += std::string{static_cast<char>(only ? only : i + 1), 0};
  }
  // The closing bytes say that the scan covers coefficients 0 to 63 at full precision.
  // readJpegFrame() takes the count and the ids and leaves these alone.
  return segment(0xDA, payload + std::string{0, 63, 0});
}

const std::string kSoi{"\xFF\xD8"};
// Luma is sampled twice in each direction for one sample of either chroma.
const std::string kYcc420{"\x22\x11\x11"};

TEST(JpegFrame, SizeAndWhetherTheDecoderHoldsEveryCoefficient) {
  const struct {
    const char* what;
    std::string jpeg;
    unsigned width, height;
    bool buffers;
    // Needs 64 bits: the largest grey frame has 8192 x 8192 blocks of 128 bytes, which is 2 to the
    // power of 33. The 128 is 64 coefficients of two bytes.
    std::uint64_t coefficientBytes;
  } cases[] = {
      // 4:2:0, 100 x 50: luma 13 x 7 blocks rounded up to 14 x 8, chroma 7 x 4 each.
      {"baseline", kSoi + frameHeader(0xC0, 100, 50, kYcc420) + scanHeader(3), 100, 50, false,
       (14 * 8 + 2 * 7 * 4) * 128},
      {"progressive", kSoi + frameHeader(0xC2, 100, 50, kYcc420) + scanHeader(1), 100, 50, true,
       (14 * 8 + 2 * 7 * 4) * 128},
      {"first scan without every component",
       kSoi + frameHeader(0xC1, 64, 64, "\x11\x11\x11") + scanHeader(1), 64, 64, true,
       3 * 8 * 8 * 128},
      {"grey, largest size", kSoi + frameHeader(0xC0, 65535, 65535, "\x11") + scanHeader(1), 65535,
       65535, false, std::uint64_t{8192} * 8192 * 128},
      {"stray bytes and fill bytes before markers",
       kSoi + "xx" + frameHeader(0xC0, 16, 8, "\x11") + "\xFF\xFF\xFF" + scanHeader(1), 16, 8,
       false, 2 * 128},
  };
  for (const auto& c : cases) {
    const host::Expected<JpegFrame> frame = readJpegFrame(c.jpeg);
    // An assertion that ends the test, since the lines below read through the result, which holds
    // no frame after an error.
    ASSERT_TRUE(frame) << c.what;
    EXPECT_EQ(frame->width, c.width) << c.what;
    EXPECT_EQ(frame->height, c.height) << c.what;
    // True in two ways: by the progressive marker C2, and by a first scan that names one component
    // of three although C1 is not progressive.
    EXPECT_EQ(frame->buffersCoefficients, c.buffers) << c.what;
    EXPECT_EQ(frame->coefficientBytes, c.coefficientBytes) << c.what;
  }
}

TEST(JpegFrame, NothingWithoutAWholeFrameHeaderBeforeTheScanAndTheFaultNamed) {
  // 19 bytes: 4 of marker and length, then a payload of 6 fixed bytes and 3 for each component.
  // The case that keeps 9 payload bytes still declares three components but describes one, so
  // reading the second fails.
  const std::string frame = frameHeader(0xC0, 100, 50, kYcc420);
  const std::string noStart = "not a JPEG: no start-of-image marker";
  const std::string cutShort = "cut short: the file ends before its first scan";
  const std::string badFrame =
      "damaged: a frame header of no width, height or components, or sampling outside 1 to 4";
  const struct {
    const char* what;
    std::string jpeg;
    std::string fault;
  } cases[] = {
      {"empty", "", noStart},
      {"no SOI", frame + scanHeader(3), noStart},
      {"no frame header", kSoi + scanHeader(3),
       "not a JPEG: no frame header before the first scan"},
      {"no scan", kSoi + frame, cutShort},
      {"segment past the end", kSoi + frame.substr(0, frame.size() - 1), cutShort},
      {"length below 2", kSoi + std::string("\xFF\xE0\x00\x01", 4) + frame + scanHeader(3),
       "damaged: a segment length below 2 before the first scan"},
      {"no width", kSoi + frameHeader(0xC0, 0, 50, kYcc420) + scanHeader(3), badFrame},
      {"no height (DNL)", kSoi + frameHeader(0xC0, 100, 0, kYcc420) + scanHeader(3), badFrame},
      {"sampling factor 5", kSoi + frameHeader(0xC0, 100, 50, "\x51") + scanHeader(1), badFrame},
      {"sampling factor 0", kSoi + frameHeader(0xC0, 100, 50, "\x10") + scanHeader(1), badFrame},
      {"no components", kSoi + frameHeader(0xC0, 100, 50, "") + scanHeader(0), badFrame},
      {"components beyond the segment", kSoi + segment(0xC0, frame.substr(4, 9)) + scanHeader(3),
       badFrame},
      {"scan header shorter than its components", kSoi + frame + segment(0xDA, "\x03\x01"),
       "damaged: the first scan's header is shorter than its components"},
      {"EOI before any scan", kSoi + frame + "\xFF\xD9",
       "no picture: the end-of-image marker comes before any scan"},
  };
  for (const auto& c : cases) {
    const host::Expected<JpegFrame> read = readJpegFrame(c.jpeg);
    ASSERT_FALSE(read) << c.what;
    // The whole text is compared, because a file refused for another reason than the one meant
    // would also count as an error.
    EXPECT_EQ(read.error().message, c.fault) << c.what;
  }
}

TEST(JpegFrame, EveryScanToTheEndIsCountedWithTheBlocksItPassesOver) {
  // 4:2:0, 100 x 50: luma 14 x 8 blocks, chroma 7 x 4 each; grey 16 x 8: 2 blocks.
  const std::string frame = frameHeader(0xC2, 100, 50, kYcc420);
  const std::string grey = frameHeader(0xC0, 16, 8, "\x11");
  const std::string coded{"\x12\xFF\x00\x34\xFF\xD3\x56\xFF\xFF\x00"};
  const std::string eoi{"\xFF\xD9"};
  // 112 luma blocks and 2 x 28 chroma blocks, 168 in all. The case of three scans adds up 168,
  // then 28 for one chroma and 112 for luma, which makes 308.
  const std::uint64_t all = 14 * 8 + 2 * 7 * 4;
  const struct {
    const char* what;
    std::string jpeg;
    std::uint32_t scans;
    // Can be 0 beside a scan count of 1: a scan that names component 9 is counted, but no
    // component of the frame has that id to add blocks.
    std::uint64_t blockScans;
  } cases[] = {
      {"one scan", kSoi + grey + scanHeader(1) + coded + eoi, 1, 2},
      // Stuffed bytes, restart markers and fill bytes are coded data; tables may come between.
      {"scans of all, of chroma, of luma",
       kSoi + frame + scanHeader(3) + coded + segment(0xC4, "table") + scanHeader(1, 2) + coded +
           scanHeader(1, 1) + coded + eoi,
       3, all + 7 * 4 + 14 * 8},
      {"nothing after EOI", kSoi + frame + scanHeader(3) + eoi + scanHeader(3) + scanHeader(3), 1,
       all},
      {"a component the frame lacks", kSoi + frame + scanHeader(1, 9) + coded, 1, 0},
      {"data that breaks off",
       kSoi + frame + scanHeader(3) + coded + std::string("\xFF\xC4\x00\x09", 4) + "ab", 1, all},
      {"a second scan header cut short", kSoi + frame + scanHeader(3) + "\xFF\xDA\x00\x03", 1, all},
  };
  for (const auto& c : cases) {
    const host::Expected<JpegFrame> read = readJpegFrame(c.jpeg);
    // Data that breaks off must still give a frame here, as in these cases the first scan header
    // was read whole. The same break before it would be an error.
    ASSERT_TRUE(read) << c.what;
    EXPECT_EQ(read->scans, c.scans) << c.what;
    EXPECT_EQ(read->blockScans, c.blockScans) << c.what;
  }

  // libjpeg's script for 4:2:0: DC of all twice, luma's AC four times, each chroma's twice.
  const host::Expected<JpegFrame> made =
      readJpegFrame(test::photoJpeg(test::landscape(64, 48, 0, 1), {}, 80, true));
  ASSERT_TRUE(made);
  EXPECT_EQ(made->scans, 10u);
  // At 64 x 48 luma has 8 x 6 = 48 blocks and each chroma 4 x 3 = 12, so all three have 72: 144 +
  // 192 + 48 = 384.
  EXPECT_EQ(made->blockScans, 2 * 72 + 4 * 48 + 4 * 12u);
}

TEST(JpegFrame, CodingAndColourModelAsTheDecoderTakesThem) {
  const std::string scan = scanHeader(1);
  // Exactly the 12 payload bytes that isAdobe() asks for, the last being the transform. Leaving
  // out the 4 bytes of marker and length and the last byte gives the 11 that are too few.
  const std::string adobe = segment(0xEE, std::string("Adobe\0\x64\0\0\0\0\x02", 12));
  const struct {
    const char* what;
    std::string jpeg;
    std::uint32_t components;
    bool arithmetic;
    bool adobe;
  } cases[] = {
      {"Huffman, grey", kSoi + frameHeader(0xC0, 8, 8, "\x11") + scan, 1, false, false},
      {"arithmetic", kSoi + frameHeader(0xC9, 8, 8, "\x11") + scan, 1, true, false},
      {"arithmetic, progressive", kSoi + frameHeader(0xCA, 8, 8, "\x11") + scan, 1, true, false},
      {"CMYK with Adobe's segment",
       kSoi + adobe + frameHeader(0xC0, 8, 8, "\x11\x11\x11\x11") + scan, 4, false, true},
      {"Adobe's segment short of its transform",
       kSoi + segment(0xEE, adobe.substr(4, 11)) + frameHeader(0xC0, 8, 8, "\x11\x11\x11\x11") +
           scan,
       4, false, false},
      {"Adobe's segment after the first scan",
       kSoi + frameHeader(0xC0, 8, 8, "\x11\x11\x11\x11") + scan + adobe + scan, 4, false, false},
  };
  for (const auto& c : cases) {
    const host::Expected<JpegFrame> frame = readJpegFrame(c.jpeg);
    ASSERT_TRUE(frame) << c.what;
    EXPECT_EQ(frame->components, c.components) << c.what;
    EXPECT_EQ(frame->arithmetic, c.arithmetic) << c.what;
    // The segment counts only ahead of the first scan; between two scans it must leave the flag
    // false.
    EXPECT_EQ(frame->adobe, c.adobe) << c.what;
  }
}

TEST(JpegFrame, TheFirstExifBlockIsHandedOn) {
  const std::string exif = std::string("Exif\0\0", 6) + "II*";
  const std::string jpeg = kSoi + segment(0xE1, "http://ns.adobe.com/xap/1.0/") +
                           segment(0xE1, exif) + segment(0xE1, exif + "second") +
                           frameHeader(0xC0, 8, 8, "\x11") + scanHeader(1);
  // The frame's `exif` is a view into the string it was read from, so `jpeg` has to live as long
  // as the frame is used.
  const host::Expected<JpegFrame> frame = readJpegFrame(jpeg);
  ASSERT_TRUE(frame);
  // The first APP1 segment lacks the Exif header and is passed over; the third has it but comes
  // too late to replace the second.
  EXPECT_EQ(frame->exif, exif);

  const std::string made =
      test::photoJpeg(test::landscape(40, 30, 0, 1), {"cam", "", "", 6}, 90, true);
  const host::Expected<JpegFrame> encoded = readJpegFrame(made);
  ASSERT_TRUE(encoded);
  EXPECT_EQ(encoded->width, 30u);  // stored turned, as the camera held it
  EXPECT_EQ(encoded->height, 40u);
  EXPECT_TRUE(encoded->buffersCoefficients);
  EXPECT_EQ(encoded->exif.substr(0, 6), std::string_view("Exif\0\0", 6));
}

}  // namespace
}  // namespace thumbnail
