#include "engine/occlusion.h"

#include <emmintrin.h>

#include <algorithm>

#include "engine/engine_state.h"
#include "engine/exact_math.h"
#include "engine/raster_positions.h"
#include "platform/frame_buffer.h"

namespace {

// The bounds below are shown for triangles up to this many rows and columns, at depths from
// 1 to farthestDepth and rows and columns within +-positionLimit.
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

__m128i load4(const std::int32_t* depths) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(depths));
}

// Whether every depth in the rectangle (inclusive, within the screen) is nearer than
// bound, four columns at a time; the last four of a row end at its right column, reaching
// left of the rectangle where it is narrower than four, which can only add depths to test.
bool allNearerThan(std::int32_t top, std::int32_t bottom, std::int32_t left, std::int32_t right,
                   std::int32_t bound) {
  if (top > bottom || left > right) return true;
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

}  // namespace

bool hiddenByDrawnDepths(const PlacedCorner& first, const PlacedCorner& second,
                         const PlacedCorner& third) {
  const std::int32_t topRow = std::min(std::min(first.row, second.row), third.row);
  const std::int32_t bottomRow = std::max(std::max(first.row, second.row), third.row);
  const std::int32_t leftX = std::min(std::min(first.x, second.x), third.x);
  const std::int32_t rightX = std::max(std::max(first.x, second.x), third.x);
  const float nearest = std::min(std::min(first.at.z, second.at.z), third.at.z);
  const float farthest = std::max(std::max(first.at.z, second.at.z), third.at.z);
  // Written so that a NaN depth fails; a NaN x or y gives a row or column out of range.
  if (!(nearest >= 1 && farthest < farthestDepth) || bottomRow - topRow > largestExtent ||
      topRow < -positionLimit || bottomRow > positionLimit || leftX < -positionLimitX ||
      rightX > positionLimitX)
    return false;
  const std::int32_t leftColumn = spanColumn(leftX - xMargin);
  const std::int32_t rightColumn = spanColumn(rightX + xMargin);
  if (rightColumn - leftColumn > largestExtent) return false;
  return allNearerThan(std::max(topRow, clipTop), std::min(bottomRow, clipBottom),
                       std::max(leftColumn, clipLeft), std::min(rightColumn, clipRight),
                       roundScaledToInt32(nearest, 65536) - depthSlack);
}
