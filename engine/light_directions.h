#pragma once

#include <cstdint>

#include "engine/exact_filter.h"

// The directions d = light - p from points towards the light and 1 / |d|, in double, two
// points per register, for the shading stages' fast paths. A block's square roots and
// divisions run in a loop of their own, where they overlap.
//
// Bounds, relative to each result and to first order: d errs by u (the x87's difference
// by 2^-63, or not at all), each square by 3u, their sum by 5u, the square root by 3.5u,
// its reciprocal by 4.5u and d * (1 / |d|) by 6.5u. A product of that with a float adds u.

constexpr std::int32_t lightBlockPairs = 32;

struct LightDirectionPairs {
  __m128d x[lightBlockPairs], y[lightBlockPairs], z[lightBlockPairs];
  __m128d inverseDistance[lightBlockPairs];
};

// Points first to first + 2 * pairs - 1, pairs at most lightBlockPairs.
inline void directionsToLight(const SpringVertex& light, const SpringVertex* points,
                              std::int32_t pairs, LightDirectionPairs& directions) {
  const __m128d lx = _mm_set1_pd(light.x), ly = _mm_set1_pd(light.y), lz = _mm_set1_pd(light.z);
  for (std::int32_t k = 0; k < pairs; ++k) {
    const PointPair p = loadPointPair(points[2 * k], points[2 * k + 1]);
    const __m128d dx = _mm_sub_pd(lx, p.x), dy = _mm_sub_pd(ly, p.y), dz = _mm_sub_pd(lz, p.z);
    directions.x[k] = dx;
    directions.y[k] = dy;
    directions.z[k] = dz;
    directions.inverseDistance[k] = _mm_add_pd(
        _mm_add_pd(_mm_mul_pd(dx, dx), _mm_mul_pd(dy, dy)), _mm_mul_pd(dz, dz));
  }
  for (std::int32_t k = 0; k < pairs; ++k)
    directions.inverseDistance[k] =
        _mm_div_pd(_mm_set1_pd(1.0), _mm_sqrt_pd(directions.inverseDistance[k]));
}
