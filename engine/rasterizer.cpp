// The span rasterizer: the corners are sorted by row, the edges set up with per-row
// steps, the rows walked from top to bottom and each row's span drawn with per-pixel
// steps. Positions along an edge are 16.16 fixed point, so walking an edge is integer
// work; a span's depth is 16.16 and its shade 8.8.
//
// Every rounding follows the program's mode, and the order of each product is kept: the
// rasterizer's results differ between the programs only through that mode.

#include "engine/rasterizer.h"

#include <utility>

#include "engine/engine_state.h"
#include "engine/exact_math.h"
#include "platform/frame_buffer.h"

namespace {

constexpr std::int32_t reciprocalTableSize = 1024;
long double reciprocals[reciprocalTableSize];

// Taken from a table because a division costs as much as the rest of a span's set-up;
// built in the program's rounding mode, an entry is the quotient a division gives.
[[gnu::always_inline]] inline long double reciprocal(std::int32_t n) {
  return n < reciprocalTableSize ? reciprocals[n] : 1 / static_cast<long double>(n);
}

struct EdgeSteps {
  std::int32_t x;  // 16.16
  float depth, shade;
};

struct Edge {
  std::uint32_t x;  // 16.16, walked with wrapping steps
  float depth, shade;
  EdgeSteps step;
};

[[gnu::always_inline]] inline std::int32_t cornerRow(float y) { return roundToInt32(y + 0.5L); }

[[gnu::always_inline]] inline EdgeSteps edgeSteps(const ShadeVertex& from, const ShadeVertex& to, std::int32_t rows) {
  const long double dx = static_cast<long double>(to.x) - from.x;
  const long double dz = static_cast<long double>(to.z) - from.z;
  const long double ds = static_cast<long double>(to.shade) - from.shade;
  if (rows > 0) {
    const long double perRow = reciprocal(rows);
    return {roundToInt32((dx * perRow) * 65536), static_cast<float>(dz * perRow),
            static_cast<float>(ds * perRow)};
  }
  // A flat edge's steps are never applied before a drawn row.
  return {roundToInt32(dx * 65536), static_cast<float>(dz), static_cast<float>(ds)};
}

[[gnu::always_inline]] inline Edge edgeFrom(const ShadeVertex& corner, const EdgeSteps& step) {
  return {static_cast<std::uint32_t>(roundScaledToInt32(corner.x, 65536)), corner.z, corner.shade,
          step};
}

[[gnu::always_inline]] inline void advance(Edge& edge, std::int32_t rows) {
  edge.x += static_cast<std::uint32_t>(rows) * static_cast<std::uint32_t>(edge.step.x);
  edge.depth = static_cast<float>(edge.depth + rows * static_cast<long double>(edge.step.depth));
  edge.shade = static_cast<float>(edge.shade + rows * static_cast<long double>(edge.step.shade));
}

// One row's step. A float plus a float rounded once to float is the extended sum rounded
// to float (the extended format has more than twice the bits plus two), so the sums can
// stay in float.
[[gnu::always_inline]] inline void advanceOneRow(Edge& edge) {
  edge.x += static_cast<std::uint32_t>(edge.step.x);
  edge.depth = edge.depth + edge.step.depth;
  edge.shade = edge.shade + edge.step.shade;
}

// floor(x + 0.5) of a 16.16 value, whatever the rounding mode.
[[gnu::always_inline]] inline std::int32_t spanColumn(std::uint32_t x) {
  const auto value = static_cast<std::int32_t>(x);
  return (value >> 16) + ((value >> 15) & 1);
}

[[gnu::always_inline]] inline void drawSpan(std::int32_t row, const Edge& a, const Edge& b) {
  const bool aIsLeft = static_cast<std::int32_t>(a.x) < static_cast<std::int32_t>(b.x);
  const Edge& left = aIsLeft ? a : b;
  const Edge& right = aIsLeft ? b : a;
  std::int32_t first = spanColumn(left.x);
  const std::int32_t last = spanColumn(right.x);
  if (last < clipLeft || first > clipRight) return;

  auto depth = static_cast<std::uint32_t>(roundScaledToInt32(left.depth, 65536));
  auto shade = static_cast<std::uint32_t>(roundScaledToInt32(left.shade, 256));
  std::int32_t length = last - first;
  std::uint32_t depthStep = 0, shadeStep = 0;  // never applied to a one-pixel span
  if (length > 0) {
    const long double perPixel = reciprocal(length);
    depthStep = static_cast<std::uint32_t>(
        roundToInt32(((static_cast<long double>(right.depth) - left.depth) * perPixel) * 65536));
    shadeStep = static_cast<std::uint32_t>(
        roundToInt32(((static_cast<long double>(right.shade) - left.shade) * perPixel) * 256));
  }
  if (first < clipLeft) {
    const auto skipped = static_cast<std::uint32_t>(clipLeft - first);
    depth += skipped * depthStep;
    shade += skipped * shadeStep;
    length -= clipLeft - first;
    first = clipLeft;
  }
  if (first + length > clipRight) length = clipRight - first;

  const std::int32_t offset = row * pc::screenColumns + first;
  std::uint8_t* pixels = frameBuffer + offset;
  std::int32_t* depths = depthBuffer + offset;
  for (std::int32_t c = 0; c <= length; ++c) {
    if (static_cast<std::int32_t>(depth) < depths[c]) {
      depths[c] = static_cast<std::int32_t>(depth);
      pixels[c] = static_cast<std::uint8_t>(shade >> 8);
    }
    depth += depthStep;
    shade += shadeStep;
  }
}

[[gnu::always_inline]] inline std::int32_t rowsBetween(std::int32_t top, std::int32_t bottom) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(bottom) - static_cast<std::uint32_t>(top));
}

}  // namespace

void buildReciprocalTable() {
  for (std::int32_t n = 1; n < reciprocalTableSize; ++n) reciprocals[n] = 1 / static_cast<long double>(n);
}

void drawShadedTriangle(const ShadeVertex& first, const ShadeVertex& second,
                        const ShadeVertex& third) {
  const ShadeVertex* v0 = &first;
  const ShadeVertex* v1 = &second;
  const ShadeVertex* v2 = &third;
  std::int32_t y0 = cornerRow(first.y), y1 = cornerRow(second.y), y2 = cornerRow(third.y);
  if (y1 < y0) std::swap(v0, v1), std::swap(y0, y1);
  if (y2 < y0) std::swap(v0, v2), std::swap(y0, y2);
  if (y2 < y1) std::swap(v1, v2), std::swap(y1, y2);
  if (y0 > clipBottom) return;

  const EdgeSteps middleToBottom = edgeSteps(*v1, *v2, rowsBetween(y1, y2));
  const EdgeSteps topToBottom = edgeSteps(*v0, *v2, rowsBetween(y0, y2));
  Edge a, b;
  std::int32_t sectionEnd;
  if (y1 > y0) {
    a = edgeFrom(*v0, edgeSteps(*v0, *v1, rowsBetween(y0, y1)));
    b = edgeFrom(*v0, topToBottom);
    sectionEnd = y1 - 1;
  } else {
    a = edgeFrom(*v0, topToBottom);
    b = edgeFrom(*v1, middleToBottom);
    sectionEnd = y2;
  }

  if (sectionEnd > clipBottom) {
    sectionEnd = clipBottom;
    y2 = clipBottom;
  } else if (y2 > clipBottom) {
    y2 = clipBottom;
  }
  if (y2 < clipTop) return;
  std::int32_t row = y0;
  if (y0 < clipTop) {
    if (sectionEnd >= clipTop) {
      advance(a, rowsBetween(y0, clipTop));
      advance(b, rowsBetween(y0, clipTop));
    } else {
      // The whole first section lies above the window.
      advance(a, rowsBetween(y0, sectionEnd) + 1);
      advance(b, rowsBetween(y0, sectionEnd) + 1);
      a.step = middleToBottom;
      advance(a, clipTop - sectionEnd - 1);
      advance(b, clipTop - sectionEnd - 1);
      sectionEnd = y2;
    }
    row = clipTop;
  }

  for (;;) {
    for (; row <= sectionEnd; ++row) {
      drawSpan(row, a, b);
      advanceOneRow(a);
      advanceOneRow(b);
    }
    if (sectionEnd >= y2) return;
    sectionEnd = y2;
    a.step = middleToBottom;
  }
}
