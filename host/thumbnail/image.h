// Pixels in memory, and what a thumbnail does to them after decoding.
#pragma once

#include <cstdint>
#include <vector>

namespace thumbnail {

// 8-bit RGB, rows top to bottom, no padding.
struct Image {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgb;
};

// The RGB image of a decoder's CMYK pixels (4 bytes each, whose memory it takes over): each
// channel the light that its ink and the black let through. `inverted` pixels hold 255 less the
// ink, as Adobe's writers and libjpeg's store it; the others hold the ink.
Image rgbOfCmyk(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> cmyk,
                bool inverted);

// The image at most `longSide` pixels on its longer side, each pixel the mean of the area of the
// original that it covers (parts of pixels at its edges weighted by the part). A smaller image
// stays as it is, moved rather than copied where the caller lets it go.
Image scaleDown(Image image, std::uint32_t longSide);

// The image turned upright for an Exif orientation (1 to 8: as stored, mirrored, turned by 180,
// flipped, transposed, turned 90 clockwise, transversed, turned 90 counter-clockwise); any other
// value leaves it as stored (and moved, as above).
Image upright(Image image, int orientation);

}  // namespace thumbnail
