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

#define MODE13_STAGE_FAST_PATH "engine/projection_lanes.inc"
#include "engine/stage_widths.inc"

void projectPoints(std::int32_t count, const SpringVertex* source, SpringVertex* destination) {
  atChosenWidth(twoLanes::projectPoints, fourLanes::projectPoints)(count, source, destination);
}
