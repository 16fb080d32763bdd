/*
 * Scales each component of a unit normal by the matching component of the unit vector from the
 * point to the light, for one point in extended precision or as a whole stage run at a chosen lane
 * width.
 */
#include "springnormal/weight_normals.h"

#include <cmath>
#include <cstdint>

#include "engine/animation.h"
#include "engine/engine_state.h"
#include "engine/exact_filter.h"
#include "engine/extended.h"

SpringVertex exactWeightedNormal(const SpringVertex& light, const SpringVertex& p,
                                 const SpringVertex& n) {
  // Widening the light's coordinate first makes the subtraction itself run in Extended.
  const Extended dx = Extended(light.x) - p.x;
  const Extended dy = Extended(light.y) - p.y;
  const Extended dz = Extended(light.z) - p.z;
  const Extended inverseDistance = 1 / squareRoot(((dx * dx) + (dy * dy)) + (dz * dz));
  return {static_cast<float>((dx * inverseDistance) * n.x),
          static_cast<float>((dy * inverseDistance) * n.y),
          static_cast<float>((dz * inverseDistance) * n.z)};
}

#define MODE13_STAGE_FAST_PATH "springnormal/weight_normals_lanes.inc"
#include "engine/stage_widths.inc"

void weightNormalsByLight() {
  atChosenWidth(twoLanes::weightNormalsByLight, fourLanes::weightNormalsByLight)();
}
