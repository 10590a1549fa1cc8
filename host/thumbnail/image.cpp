#include "image.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

namespace thumbnail {

namespace {

// The source pixels that make one pixel of the scaled axis, with their weights. On an axis of
// `from` pixels scaled to `to`, source pixel i spans [i * to, (i + 1) * to) and target pixel j
// spans [j * from, (j + 1) * from): the weights are the overlaps and add up to `from`.
struct Span {
  std::size_t first = 0;
  std::vector<std::uint32_t> weights;
};

std::vector<Span> spansOf(std::uint32_t from, std::uint32_t to) {
  std::vector<Span> spans(to);
  for (std::uint32_t j = 0; j < to; ++j) {
    const std::uint64_t begin = std::uint64_t{j} * from;
    const std::uint64_t end = begin + from;
    Span& span = spans[j];
    span.first = static_cast<std::size_t>(begin / to);
    for (std::uint64_t i = span.first; i * to < end; ++i) {
      const std::uint64_t overlap = std::min(end, (i + 1) * to) - std::max(begin, i * to);
      span.weights.push_back(static_cast<std::uint32_t>(overlap));
    }
  }
  return spans;
}

// One row of the image scaled across: each value a sum of bytes weighted by at most
// image.width in all, which for any JPEG's width fits 32 bits.
void scaleRow(const Image& image, std::size_t y, const std::vector<Span>& across,
              std::uint32_t* out) {
  const std::uint8_t* row = &image.rgb[y * image.width * 3];
  for (const Span& span : across) {
    // Sums in registers, stored one by one: an array copied out whole would be loaded in
    // wider pieces than it was stored in, which stalls the load on every pixel.
    const std::uint8_t* source = row + span.first * 3;
    std::uint32_t red = 0, green = 0, blue = 0;
    for (const std::uint32_t weight : span.weights) {
      red += std::uint32_t{source[0]} * weight;
      green += std::uint32_t{source[1]} * weight;
      blue += std::uint32_t{source[2]} * weight;
      source += 3;
    }
    *out++ = red;
    *out++ = green;
    *out++ = blue;
  }
}

// The scaled rows' sums, each over `total` units of area, as bytes rounded to nearest. A
// multiplication where a division by `total` would take tens of cycles a byte, and as exact:
// (sum + total / 2 + 0.5) / total lies at least 0.5 / total from any integer, far beyond the
// double's error of 2^-44 for values under 256, so its floor is the integer quotient's.
void roundMeans(const std::vector<std::uint64_t>& sums, std::uint64_t total, std::uint8_t* out) {
  const double perUnit = 1.0 / static_cast<double>(total);
  const auto half = static_cast<double>(total / 2) + 0.5;
  for (const std::uint64_t sum : sums) {
    *out++ = static_cast<std::uint8_t>((static_cast<double>(sum) + half) * perUnit);
  }
}

// Scales the rows (`across`) then the columns (`down`) of the image, rounding once at the end.
// Only the rows scaled across that one scaled row takes are held at a time: the spans move down
// the image, so a ring of the longest span's rows serves them all.
Image scale(const Image& image, std::uint32_t width, std::uint32_t height) {
  const std::vector<Span> across = spansOf(image.width, width);
  const std::vector<Span> down = spansOf(image.height, height);
  std::size_t ring = 1;
  for (const Span& span : down) ring = std::max(ring, span.weights.size());
  const std::size_t rowValues = std::size_t{width} * 3;
  std::vector<std::uint32_t> rows(ring * rowValues);
  std::vector<std::uint64_t> sums(rowValues);
  std::size_t scaledRows = 0;  // the source rows scaled across so far, from the top
  Image scaled{width, height, std::vector<std::uint8_t>(rowValues * height)};
  for (std::size_t y = 0; y < height; ++y) {
    const Span& span = down[y];
    const std::size_t end = span.first + span.weights.size();
    for (scaledRows = std::max(scaledRows, span.first); scaledRows < end; ++scaledRows) {
      scaleRow(image, scaledRows, across, &rows[(scaledRows % ring) * rowValues]);
    }
    std::fill(sums.begin(), sums.end(), 0);
    for (std::size_t k = 0; k < span.weights.size(); ++k) {
      const std::uint32_t* row = &rows[((span.first + k) % ring) * rowValues];
      const std::uint64_t weight = span.weights[k];
      for (std::size_t i = 0; i < rowValues; ++i) sums[i] += row[i] * weight;
    }
    roundMeans(sums, std::uint64_t{image.width} * image.height, &scaled.rgb[y * rowValues]);
  }
  return scaled;
}

// Where each pixel of the upright image comes from: with `transposed` its x is the source's y
// and the other way round; then either coordinate may count from the far edge.
struct Turn {
  bool transposed;
  bool mirrorX;
  bool mirrorY;
};

constexpr std::array<Turn, 9> kTurns = {{
    {false, false, false},  // no orientation given: as stored
    {false, false, false},  // 1: as stored
    {false, true, false},   // 2: mirrored left to right
    {false, true, true},    // 3: turned by 180 degrees
    {false, false, true},   // 4: mirrored top to bottom
    {true, false, false},   // 5: transposed
    {true, false, true},    // 6: stored turned 90 degrees counter-clockwise
    {true, true, true},     // 7: transversed
    {true, true, false},    // 8: stored turned 90 degrees clockwise
}};

}  // namespace

Image rgbOfCmyk(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> cmyk,
                bool inverted) {
  const std::size_t pixels = std::size_t{width} * height;
  const unsigned flip = inverted ? 0 : 255;
  // Each pixel's three bytes land at or before its four, so one pass converts in place.
  for (std::size_t i = 0; i < pixels; ++i) {
    const unsigned black = cmyk[i * 4 + 3] ^ flip;
    for (std::size_t c = 0; c < 3; ++c) {
      const unsigned light = cmyk[i * 4 + c] ^ flip;
      cmyk[i * 3 + c] = static_cast<std::uint8_t>((light * black + 127) / 255);
    }
  }
  cmyk.resize(pixels * 3);
  return Image{width, height, std::move(cmyk)};
}

Image scaleDown(Image image, std::uint32_t longSide) {
  const std::uint32_t longer = std::max(image.width, image.height);
  if (longer <= longSide || image.width == 0 || image.height == 0) return image;
  const auto shorten = [&](std::uint32_t side) {
    const std::uint64_t scaled = (std::uint64_t{side} * longSide + longer / 2) / longer;
    return std::max<std::uint32_t>(1, static_cast<std::uint32_t>(scaled));
  };
  return scale(image, shorten(image.width), shorten(image.height));
}

Image upright(Image image, int orientation) {
  const Turn turn =
      kTurns[orientation >= 1 && orientation <= 8 ? static_cast<std::size_t>(orientation) : 0];
  if (!turn.transposed && !turn.mirrorX && !turn.mirrorY) return image;
  Image out;
  out.width = turn.transposed ? image.height : image.width;
  out.height = turn.transposed ? image.width : image.height;
  out.rgb.resize(image.rgb.size());
  for (std::size_t v = 0; v < out.height; ++v) {
    for (std::size_t u = 0; u < out.width; ++u) {
      std::size_t x = turn.transposed ? v : u;
      std::size_t y = turn.transposed ? u : v;
      if (turn.mirrorX) x = image.width - 1 - x;
      if (turn.mirrorY) y = image.height - 1 - y;
      std::copy_n(&image.rgb[(y * image.width + x) * 3], 3, &out.rgb[(v * out.width + u) * 3]);
    }
  }
  return out;
}

}  // namespace thumbnail
