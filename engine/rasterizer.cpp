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
#include "engine/reciprocals.h"
#include "platform/frame_buffer.h"

namespace {

// An edge's values on its current row, or their steps per row.
struct EdgeValues {
  std::int32_t x;  // 16.16
  float depth, shade;
};

struct Edge {
  EdgeValues at, step;
};

// The frame and the window's columns, read once per triangle: every pixel store could
// alias the globals.
struct Target {
  std::uint8_t* pixels;
  std::int32_t* depths;
  std::int32_t left, right;
};

std::int32_t cornerRow(float y) { return roundToInt32(y + 0.5L); }

// Inlined, as drawSpan is, so that the small records stay in registers instead of being
// passed through memory between the x87 and SSE units.
[[gnu::always_inline]] inline EdgeValues edgeSteps(const ShadeVertex& from, const ShadeVertex& to,
                                                   std::int32_t rows) {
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

Edge edgeFrom(const ShadeVertex& corner, const EdgeValues& step) {
  return {{roundScaledToInt32(corner.x, 65536), corner.z, corner.shade}, step};
}

std::int32_t wrappingSum(std::int32_t a, std::uint32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + b);
}

void advance(Edge& edge, std::int32_t rows) {
  const auto k = static_cast<std::uint32_t>(rows);
  edge.at.x = wrappingSum(edge.at.x, k * static_cast<std::uint32_t>(edge.step.x));
  edge.at.depth =
      static_cast<float>(edge.at.depth + rows * static_cast<long double>(edge.step.depth));
  edge.at.shade =
      static_cast<float>(edge.at.shade + rows * static_cast<long double>(edge.step.shade));
}

// One row's step. A float plus a float rounded once to float is the extended sum rounded
// to float (the extended format has more than twice the bits plus two), so the sums can
// stay in float.
void advanceOneRow(Edge& edge) {
  edge.at.x = wrappingSum(edge.at.x, static_cast<std::uint32_t>(edge.step.x));
  edge.at.depth = edge.at.depth + edge.step.depth;
  edge.at.shade = edge.at.shade + edge.step.shade;
}

// floor(x + 0.5) of a 16.16 value, whatever the rounding mode: floor((x + 2^15) / 2^16),
// the shift plus bit 15 in one addition, which 64 bits keep from overflowing.
std::int32_t spanColumn(std::int32_t x) {
  return static_cast<std::int32_t>((std::int64_t{x} + 0x8000) >> 16);
}

// The depth test and the two stores of one pixel.
void drawPixel(std::uint8_t& pixel, std::int32_t& depthEntry, std::uint32_t depth,
               std::uint32_t shade) {
  if (static_cast<std::int32_t>(depth) < depthEntry) {
    depthEntry = static_cast<std::int32_t>(depth);
    pixel = static_cast<std::uint8_t>(shade >> 8);
  }
}

[[gnu::always_inline]] inline void drawSpan(const Target& target, std::int32_t row,
                                            const EdgeValues& left, const EdgeValues& right) {
  std::int32_t first = spanColumn(left.x);
  const std::int32_t last = spanColumn(right.x);
  if (last < target.left || first > target.right) return;

  auto depth = static_cast<std::uint32_t>(roundScaledToInt32(left.depth, 65536));
  auto shade = static_cast<std::uint32_t>(roundScaledToInt32(left.shade, 256));
  std::int32_t length = last - first;
  // Half the spans are one pixel: inside the window by the test above, so nothing to clip,
  // and its steps would never be applied.
  if (length == 0) {
    const std::int32_t offset = row * pc::screenColumns + first;
    drawPixel(target.pixels[offset], target.depths[offset], depth, shade);
    return;
  }
  // (d * (1/n)) * 2^16 is d * ((1/n) * 2^16): the scaled reciprocal is exact, and a
  // product rounded then scaled by a power of two is the scaled product rounded.
  const long double perPixel = reciprocal(length);
  auto depthStep = static_cast<std::uint32_t>(
      roundToInt32((static_cast<long double>(right.depth) - left.depth) * (perPixel * 65536)));
  auto shadeStep = static_cast<std::uint32_t>(
      roundToInt32((static_cast<long double>(right.shade) - left.shade) * (perPixel * 256)));
  if (first < target.left) {
    const auto skipped = static_cast<std::uint32_t>(target.left - first);
    depth += skipped * depthStep;
    shade += skipped * shadeStep;
    length -= target.left - first;
    first = target.left;
  }
  if (first + length > target.right) length = target.right - first;

  // Counted up to zero from the end: one index for both buffers and no compare per pixel.
  const std::int32_t end = row * pc::screenColumns + first + length + 1;
  std::uint8_t* pixels = target.pixels + end;
  std::int32_t* depths = target.depths + end;
  for (std::intptr_t c = -(std::intptr_t{length} + 1); c < 0; ++c) {
    drawPixel(pixels[c], depths[c], depth, shade);
    depth += depthStep;
    shade += shadeStep;
  }
}

std::int32_t rowsBetween(std::int32_t top, std::int32_t bottom) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(bottom) -
                                   static_cast<std::uint32_t>(top));
}

}  // namespace

void drawShadedTriangle(const ShadeVertex& first, const ShadeVertex& second,
                        const ShadeVertex& third) {
  const ShadeVertex* v0 = &first;
  const ShadeVertex* v1 = &second;
  const ShadeVertex* v2 = &third;
  std::int32_t y0 = cornerRow(first.y), y1 = cornerRow(second.y), y2 = cornerRow(third.y);
  if (y1 < y0) std::swap(v0, v1), std::swap(y0, y1);
  if (y2 < y0) std::swap(v0, v2), std::swap(y0, y2);
  if (y2 < y1) std::swap(v1, v2), std::swap(y1, y2);
  const std::int32_t top = clipTop, bottom = clipBottom;
  if (y0 > bottom) return;

  const EdgeValues middleToBottom = edgeSteps(*v1, *v2, rowsBetween(y1, y2));
  const EdgeValues topToBottom = edgeSteps(*v0, *v2, rowsBetween(y0, y2));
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

  if (sectionEnd > bottom) {
    sectionEnd = bottom;
    y2 = bottom;
  } else if (y2 > bottom) {
    y2 = bottom;
  }
  if (y2 < top) return;
  std::int32_t row = y0;
  if (y0 < top) {
    if (sectionEnd >= top) {
      advance(a, rowsBetween(y0, top));
      advance(b, rowsBetween(y0, top));
    } else {
      // The whole first section lies above the window.
      advance(a, rowsBetween(y0, sectionEnd) + 1);
      advance(b, rowsBetween(y0, sectionEnd) + 1);
      a.step = middleToBottom;
      advance(a, top - sectionEnd - 1);
      advance(b, top - sectionEnd - 1);
      sectionEnd = y2;
    }
    row = top;
  }

  const Target target{frameBuffer, depthBuffer, clipLeft, clipRight};
  for (;;) {
    for (; row <= sectionEnd; ++row) {
      // The left end is A only where A lies strictly left of B.
      if (a.at.x < b.at.x)
        drawSpan(target, row, a.at, b.at);
      else
        drawSpan(target, row, b.at, a.at);
      advanceOneRow(a);
      advanceOneRow(b);
    }
    if (sectionEnd >= y2) return;
    sectionEnd = y2;
    a.step = middleToBottom;
  }
}
