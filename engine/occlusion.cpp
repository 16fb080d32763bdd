#include "engine/occlusion.h"

#if !MODE13_PORTABLE_EXTENDED
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstring>

#include "engine/engine_state.h"
#include "engine/exact_math.h"
#include "engine/raster_positions.h"
#include "platform/pc/frame_buffer.h"

namespace {

// The bounds of triangleReach are shown for triangles up to this many rows and columns, at
// depths from 1 to farthestDepth and rows and columns within +-positionLimit.
constexpr std::int32_t largestExtent = 64;
constexpr float farthestDepth = 4096;
constexpr std::int32_t positionLimit = 4096, positionLimitX = positionLimit << 16;

// How far below the nearest corner's depth (16.16) a drawn depth can fall. An edge's depth
// gains at most one float ulp (2^-11 below 4096, 32 in 16.16) a row from its additions,
// 65 rows at most, and the roundings of its steps add at most twice a step's own ulp over
// each of its two sections (128 more): it stays within 2208 of the corners' range. Along a
// span of at most 67 columns, the first depth is one rounding off and each pixel's step at
// most one more, 68 in all. 16384 leaves room to spare.
constexpr std::int32_t depthSlack = 16384;

// How far (16.16) an edge's x can drift outside the corners' columns: one unit from its
// start and one a row from the rounding of its step, over at most 65 rows in two sections.
constexpr std::int32_t xMargin = 256;

#if !MODE13_PORTABLE_EXTENDED

__m128i load4(const std::int32_t* depths) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(depths));
}

// Whether every depth in the rectangle (inclusive, within the screen, not empty) is nearer
// than bound, four columns at a time; the last four of a row end at its right column, reaching
// left of the rectangle where it is narrower than four, which can only add depths to test.
bool allNearerThan(std::int32_t top, std::int32_t bottom, std::int32_t left, std::int32_t right,
                   std::int32_t bound) {
  const __m128i limit = _mm_set1_epi32(bound);
  const std::int32_t lastChunk = std::max(right - 3, 0);
  for (std::int32_t row = top; row <= bottom; ++row) {
    const std::int32_t* depths = depthBuffer + row * pc::screenColumns;
    __m128i nearer = _mm_cmplt_epi32(load4(depths + lastChunk), limit);
    for (std::int32_t column = left; column < lastChunk; column += 4)
      nearer = _mm_and_si128(nearer, _mm_cmplt_epi32(load4(depths + column), limit));
    if (_mm_movemask_epi8(nearer) != 0xFFFF) return false;
  }
  return true;
}

#else

// As above, a column at a time, which the compiler may vectorise for any processor.
bool allNearerThan(std::int32_t top, std::int32_t bottom, std::int32_t left, std::int32_t right,
                   std::int32_t bound) {
  for (std::int32_t row = top; row <= bottom; ++row) {
    const std::int32_t* depths = depthBuffer + row * pc::screenColumns;
    bool nearer = true;
    for (std::int32_t column = left; column <= right; ++column) nearer &= depths[column] < bound;
    if (!nearer) return false;
  }
  return true;
}

#endif

// The drawn depths in blocks of 4 rows by 8 columns: each block's largest depth, shifted
// right by 16. A depth in a block is at most (entry << 16) + 0xFFFF.
constexpr std::int32_t blockRowShift = 2, blockColumnShift = 3;
constexpr std::int32_t blockRows = 1 << blockRowShift, blockColumns = 1 << blockColumnShift;
std::int16_t blockDepths[pc::screenRows / blockRows][pc::screenColumns / blockColumns];

// Whether every block the rectangle (inclusive, on the screen) touches holds only depths
// below bound: a cheap first look that settles most hidden triangles without reading their
// pixels.
bool blocksNearerThan(std::int32_t top, std::int32_t bottom, std::int32_t left,
                      std::int32_t right, std::int32_t bound) {
  const std::int32_t limit = bound >> 16;  // entries below it hold depths below bound
  const std::int32_t firstColumn = left >> blockColumnShift;
  const std::int32_t lastColumn = right >> blockColumnShift;
  for (std::int32_t row = top >> blockRowShift; row <= bottom >> blockRowShift; ++row)
    for (std::int32_t column = firstColumn; column <= lastColumn; ++column)
      if (blockDepths[row][column] >= limit) return false;
  return true;
}

// Eight 16-bit lanes a register, in the vector extensions g++ and clang share: the larger
// of two is one instruction on every processor with vectors (SSE2, NEON, SIMD128).
using DepthHalves [[gnu::vector_size(16)]] = std::int16_t;

DepthHalves halvesOfFourDepths(const std::int32_t* depths) {
  DepthHalves halves;
  std::memcpy(&halves, depths, sizeof halves);
  return halves;
}

DepthHalves largerOf(DepthHalves a, DepthHalves b) { return a > b ? a : b; }

// The top halves of four rows of eight depths: the odd 16-bit lanes of the maximum hold
// the top halves' maxima (the top half of the largest depth, signed), which the last two
// steps gather into lane 1.
std::int16_t blockDepth(const std::int32_t* depths) {
  DepthHalves top = largerOf(halvesOfFourDepths(depths), halvesOfFourDepths(depths + 4));
  for (std::int32_t row = 1; row < blockRows; ++row) {
    const std::int32_t* rowDepths = depths + row * pc::screenColumns;
    top = largerOf(top,
                   largerOf(halvesOfFourDepths(rowDepths), halvesOfFourDepths(rowDepths + 4)));
  }
  top = largerOf(top, __builtin_shufflevector(top, top, 4, 5, 6, 7, 0, 1, 2, 3));
  top = largerOf(top, __builtin_shufflevector(top, top, 2, 3, 0, 1, 6, 7, 4, 5));
  return top[1];
}

// triangleReach, kept inline in the hidden test, which asks it of every triangle facing away.
[[gnu::always_inline]] inline bool reachOf(const PlacedCorner& first, const PlacedCorner& second,
                                           const PlacedCorner& third, TriangleReach& reach) {
  const float nearest = std::min(std::min(first.at.z, second.at.z), third.at.z);
  const float farthest = std::max(std::max(first.at.z, second.at.z), third.at.z);
  // std::min and std::max can pass over a NaN; the sum cannot.
  const float sum = first.at.z + second.at.z + third.at.z;
  if (!(nearest >= 1 && farthest < farthestDepth && sum < 4 * farthestDepth)) return false;
  // A NaN or far x or y gives 0x80000000 as its row or column, out of range here.
  const std::int32_t topRow = std::min(std::min(first.row, second.row), third.row);
  const std::int32_t bottomRow = std::max(std::max(first.row, second.row), third.row);
  const std::int32_t leftX = std::min(std::min(first.x, second.x), third.x);
  const std::int32_t rightX = std::max(std::max(first.x, second.x), third.x);
  if (topRow < -positionLimit || bottomRow > positionLimit || leftX < -positionLimitX ||
      rightX > positionLimitX || bottomRow - topRow > largestExtent)
    return false;
  const std::int32_t leftColumn = spanColumn(leftX - xMargin);
  const std::int32_t rightColumn = spanColumn(rightX + xMargin);
  if (rightColumn - leftColumn > largestExtent) return false;
  reach = {topRow, bottomRow, leftColumn, rightColumn,
           roundScaledToInt32(nearest, 65536) - depthSlack};
  return true;
}

}  // namespace

void summariseDrawnDepths() {
  for (std::int32_t row = clipTop >> blockRowShift; row <= clipBottom >> blockRowShift; ++row)
    for (std::int32_t column = clipLeft >> blockColumnShift;
         column <= clipRight >> blockColumnShift; ++column)
      blockDepths[row][column] =
          blockDepth(depthBuffer + row * blockRows * pc::screenColumns + column * blockColumns);
}

bool triangleReach(const PlacedCorner& first, const PlacedCorner& second,
                   const PlacedCorner& third, TriangleReach& reach) {
  return reachOf(first, second, third, reach);
}

bool hiddenByDrawnDepths(const PlacedCorner& first, const PlacedCorner& second,
                         const PlacedCorner& third) {
  TriangleReach reach;
  if (!reachOf(first, second, third, reach)) return false;
  const std::int32_t top = std::max(reach.top, clipTop);
  const std::int32_t bottom = std::min(reach.bottom, clipBottom);
  const std::int32_t left = std::max(reach.left, clipLeft);
  const std::int32_t right = std::min(reach.right, clipRight);
  if (top > bottom || left > right) return true;
  return blocksNearerThan(top, bottom, left, right, reach.nearestDepth) ||
         allNearerThan(top, bottom, left, right, reach.nearestDepth);
}
