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

// The depth d = z + 824 in double, for both points of a pair. Rounded to float it gives
// what the extended sum does, for every finite z: the sum is exact in double, as in the
// x87, unless |z| < 2^-20 or |z| >= 2^56, and then in either format it lies within one
// of its ulps of 824 or of z, where no float lies in between (toward zero) and no
// float's midpoint either (to nearest), so both round as the exact sum does.
__m128d depthPair(const SpringVertex& first, const SpringVertex& second) {
  return _mm_add_pd(_mm_cvtps_pd(_mm_unpacklo_ps(_mm_load_ss(&first.z), _mm_load_ss(&second.z))),
                    _mm_set1_pd(eyeDistance));
}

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

struct ScreenEnds {
  __m128d low, high;
};

// Both screen coordinates of one point, with its k in both lanes.
ScreenEnds screenEnds(__m128d xy, __m128d k) {
  const __m128d result =
      _mm_add_pd(_mm_mul_pd(xy, k), _mm_setr_pd(screenCentreX, screenCentreY));
  return {_mm_sub_pd(result, _mm_set1_pd(screenBound)),
          _mm_add_pd(result, _mm_set1_pd(screenBound))};
}

// The screen positions of two points as x0 y0 x1 y1 (the low ends); bit k of the result
// is set where coordinate k is settled.
int screenPositionPair(const SpringVertex* points, __m128d scale, __m128& rounded) {
  const auto xyOf = [](const SpringVertex& p) {
    return _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&p))));
  };
  const ScreenEnds first = screenEnds(xyOf(points[0]), _mm_unpacklo_pd(scale, scale));
  const ScreenEnds second = screenEnds(xyOf(points[1]), _mm_unpackhi_pd(scale, scale));
  rounded = _mm_movelh_ps(_mm_cvtpd_ps(first.low), _mm_cvtpd_ps(second.low));
  const __m128 high = _mm_movelh_ps(_mm_cvtpd_ps(first.high), _mm_cvtpd_ps(second.high));
  const __m128 magnitude = _mm_andnot_ps(_mm_set1_ps(-0.0f), rounded);
  return _mm_movemask_ps(
      _mm_and_ps(_mm_cmpeq_ps(rounded, high), _mm_cmple_ps(magnitude, _mm_set1_ps(screenLimit))));
}

void storeProjectedPair(__m128 xy, __m128d depth, SpringVertex* destination) {
  const __m128 z = _mm_cvtpd_ps(depth);
  _mm_storel_pi(reinterpret_cast<__m64*>(&destination[0]), xy);
  _mm_storeh_pi(reinterpret_cast<__m64*>(&destination[1]), xy);
  _mm_store_ss(&destination[0].z, z);
  _mm_store_ss(&destination[1].z, _mm_shuffle_ps(z, z, _MM_SHUFFLE(1, 1, 1, 1)));
}

// The points go in blocks: first the depths and scales of a whole block, then the screen
// positions. A division takes longer than the rest of a point, and in a loop of their own
// the divisions overlap.
constexpr std::int32_t blockPairs = 32;

void projectBlock(std::int32_t pairs, const SpringVertex* source, SpringVertex* destination) {
  __m128d depths[blockPairs], scales[blockPairs];
  for (std::int32_t k = 0; k < pairs; ++k) {
    depths[k] = depthPair(source[2 * k], source[2 * k + 1]);
    scales[k] = _mm_div_pd(_mm_set1_pd(projectionScale), depths[k]);
  }
  for (std::int32_t k = 0; k < pairs; ++k) {
    const SpringVertex* points = source + 2 * k;
    __m128 rounded;
    const int settled = screenPositionPair(points, scales[k], rounded);
    if (settled == 15) [[likely]] {
      storeProjectedPair(rounded, depths[k], destination + 2 * k);
      continue;
    }
    const SpringVertex first = points[0], second = points[1];  // destination may be source
    storeProjectedPair(rounded, depths[k], destination + 2 * k);
    if ((settled & 3) != 3) destination[2 * k] = exactProjectedPoint(first);
    if ((settled & 12) != 12) destination[2 * k + 1] = exactProjectedPoint(second);
  }
}

}  // namespace

void projectPoints(std::int32_t count, const SpringVertex* source, SpringVertex* destination) {
  const std::int32_t pairs = count / 2;
  for (std::int32_t k = 0; k < pairs; k += blockPairs)
    projectBlock(pairs - k < blockPairs ? pairs - k : blockPairs, source + 2 * k,
                 destination + 2 * k);
  if (count % 2 != 0) destination[count - 1] = exactProjectedPoint(source[count - 1]);
}
