#include "engine/projection.h"

#include "engine/exact_filter.h"

SpringVertex exactProjectedPoint(const SpringVertex& p) {
  const long double x = p.x, y = p.y;
  const long double depth = p.z + static_cast<long double>(eyeDistance);
  // The scale comes from the unrounded depth, not from the float stored below.
  const long double k = (1 / depth) * projectionScale;
  return {static_cast<float>((x * k) + screenCentreX), static_cast<float>((y * k) + screenCentreY),
          static_cast<float>(depth)};
}

namespace {

// The depth d = z + 824 in double, for laneCount points. Rounded to float it gives what
// the extended sum does, for every finite z: the sum is exact in double, as in the x87,
// unless |z| < 2^-20 or |z| >= 2^56, and then in either format it lies within one of its
// ulps of 824 or of z, where no float lies in between (toward zero) and no float's
// midpoint either (to nearest), so both round as the exact sum does.
Doubles depthLanes(const PointLanes& p) { return p.z + splat(eyeDistance); }

// A screen coordinate c k + centre with k = 256 / d. In double, d errs by u of itself,
// k = 256 (1 / d) by u more (the scaling by 256 is exact), p = c k by u more and the sum
// by u of itself: |result - exact| <= 3.01u |p| + u |result|. The x87's share is the same
// in 2^-63, and the rounding of the interval's ends adds u (|result| + bound) at most. A
// coordinate is only kept where its low end rounds to at most 4096 in magnitude, so
// |result| < 4097 and |p| < 4258, and all of it stays below 21100u < 2^-37: the bound.
// The two ends differ by 2^-36, so they never round to one zero, where the compare would
// miss a sign. For finite inputs and d != 0 no intermediate comes near the double
// format's limits: |d| >= 2^-14 (z next to -824 is a multiple of 2^-14), so |k| <= 2^22
// and |p| <= 2^150. d = 0 gives an infinite k, an infinite or NaN result, and fails.
constexpr double screenBound = 0x1p-37;
constexpr float screenLimit = 4096;

// One screen coordinate of laneCount points (the low ends, in rounded); bit k of the
// result is set where lane k is settled.
int screenCoordinate(Doubles c, Doubles k, double centre, __m128& rounded) {
  const Doubles result = (c * k) + splat(centre);
  rounded = toFloats(result - splat(screenBound));
  const __m128 high = toFloats(result + splat(screenBound));
  const __m128 magnitude = _mm_andnot_ps(_mm_set1_ps(-0.0f), rounded);
  return _mm_movemask_ps(_mm_and_ps(_mm_cmpeq_ps(rounded, high),
                                    _mm_cmple_ps(magnitude, _mm_set1_ps(screenLimit)))) &
         allLanes;
}

// The points go in blocks: first the depths and scales of a whole block, then the screen
// positions. A division takes longer than the rest of a point, and in a loop of their own
// the divisions overlap.
constexpr std::int32_t blockGroups = 64 / laneCount;  // of laneCount points each

void projectBlock(std::int32_t groups, const SpringVertex* source, SpringVertex* destination) {
  Doubles depths[blockGroups], scales[blockGroups];
  for (std::int32_t g = 0; g < groups; ++g) {
    depths[g] = depthLanes(loadConsecutivePoints(source + g * laneCount));
    scales[g] = splat(projectionScale) / depths[g];
  }
  for (std::int32_t g = 0; g < groups; ++g) {
    const SpringVertex* points = source + g * laneCount;
    const PointLanes p = loadConsecutivePoints(points);
    __m128 x, y;
    const int settled = screenCoordinate(p.x, scales[g], screenCentreX, x) &
                        screenCoordinate(p.y, scales[g], screenCentreY, y);
    storeSettledPoints(x, y, toFloats(depths[g]), settled, points, destination + g * laneCount,
                       [](const SpringVertex& point, std::int32_t) {
                         return exactProjectedPoint(point);
                       });
  }
}

}  // namespace

void projectPoints(std::int32_t count, const SpringVertex* source, SpringVertex* destination) {
  const std::int32_t groups = count > 0 ? count / laneCount : 0;
  for (std::int32_t g = 0; g < groups; g += blockGroups)
    projectBlock(groups - g < blockGroups ? groups - g : blockGroups, source + g * laneCount,
                 destination + g * laneCount);
  for (std::int32_t i = groups * laneCount; i < count; ++i)
    destination[i] = exactProjectedPoint(source[i]);
}
