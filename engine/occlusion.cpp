#include "engine/occlusion.h"

#include <emmintrin.h>

#include <algorithm>

#include "engine/engine_state.h"
#include "engine/exact_math.h"
#include "engine/raster_positions.h"
#include "platform/frame_buffer.h"

namespace {

// The bounds below are shown for triangles up to this many rows and columns, at depths from
// 1 to farthestDepth and positions within +-positionLimit.
constexpr std::int32_t largestExtent = 64;
constexpr float farthestDepth = 4096, positionLimit = 4096;

// How far below the nearest corner's depth (16.16) a drawn depth can fall. An edge's depth
// gains at most one float ulp (2^-11 below 4096, 32 in 16.16) a row from its additions,
// and the rounding of its step adds at most twice the step's own ulp over the whole edge
// (64 more); so over 65 rows it stays within 2144 of the corners' range. Along a span of
// at most 67 columns, the first depth is one rounding off and each pixel's step at most one
// more, 68 in all. 16384 leaves room to spare.
constexpr std::int32_t depthSlack = 16384;

// How far (16.16) an edge's x can drift outside the corners' columns: one unit a row from
// the rounding of its step, and one from its start, over at most 65 rows.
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

bool facesTheEye(const PlacedCorner& first, const PlacedCorner& second,
                 const PlacedCorner& third) {
  // Any answer is correct for the drivers; this one only has to be cheap and usually right.
  const std::int64_t dx1 = std::int64_t{second.x} - first.x, dy1 = std::int64_t{second.row} - first.row;
  const std::int64_t dx2 = std::int64_t{third.x} - first.x, dy2 = std::int64_t{third.row} - first.row;
  return dx1 * dy2 - dy1 * dx2 <= 0;
}

std::int32_t nearestDrawableDepth(const ShadeVertex& corner) {
  // Written so that a NaN fails.
  const bool shown = corner.z >= 1 && corner.z < farthestDepth && corner.x > -positionLimit &&
                     corner.x < positionLimit && corner.y > -positionLimit &&
                     corner.y < positionLimit;
  return shown ? roundScaledToInt32(corner.z, 65536) - depthSlack : INT32_MIN;
}

bool hiddenByDrawnDepths(const PlacedCorner& first, const PlacedCorner& second,
                         const PlacedCorner& third) {
  const std::int32_t bound = std::min({first.depthFloor, second.depthFloor, third.depthFloor});
  const auto [topRow, bottomRow] = std::minmax({first.row, second.row, third.row});
  const auto [leftX, rightX] = std::minmax({first.x, second.x, third.x});
  const std::int32_t leftColumn = spanColumn(leftX - xMargin);
  const std::int32_t rightColumn = spanColumn(rightX + xMargin);
  if (bound == INT32_MIN || bottomRow - topRow > largestExtent ||
      rightColumn - leftColumn > largestExtent)
    return false;
  return allNearerThan(std::max(topRow, clipTop), std::min(bottomRow, clipBottom),
                       std::max(leftColumn, clipLeft), std::min(rightColumn, clipRight), bound);
}
