#pragma once

#include <cstdint>

#include "engine/exact_filter.h"

// The directions d = light - p from points towards the light and 1 / |d|, in double,
// laneCount points per register, for the shading stages' fast paths. A block's square roots
// and divisions run in a loop of their own, where they overlap.
//
// Bounds, relative to each result and to first order: d errs by u (the x87's difference
// by 2^-63, or not at all), each square by 3u, their sum by 5u, the square root by 3.5u,
// its reciprocal by 4.5u and d * (1 / |d|) by 6.5u. A product of that with a float adds u.

constexpr std::int32_t lightBlockGroups = 64 / laneCount;  // of laneCount points each

struct LightDirectionLanes {
  Doubles x[lightBlockGroups], y[lightBlockGroups], z[lightBlockGroups];
  Doubles inverseDistance[lightBlockGroups];
};

// Points first to first + groups * laneCount - 1, groups at most lightBlockGroups.
inline void directionsToLight(const SpringVertex& light, const SpringVertex* points,
                              std::int32_t groups, LightDirectionLanes& directions) {
  const Doubles lx = splat(light.x), ly = splat(light.y), lz = splat(light.z);
  for (std::int32_t g = 0; g < groups; ++g) {
    const PointLanes p = loadConsecutivePoints(points + g * laneCount);
    const Doubles dx = lx - p.x, dy = ly - p.y, dz = lz - p.z;
    directions.x[g] = dx;
    directions.y[g] = dy;
    directions.z[g] = dz;
    directions.inverseDistance[g] = ((dx * dx) + (dy * dy)) + (dz * dz);
  }
  for (std::int32_t g = 0; g < groups; ++g)
    directions.inverseDistance[g] = splat(1.0) / squareRoot(directions.inverseDistance[g]);
}
