#include "engine/projection.h"

#include "engine/exact_filter.h"
#include "engine/extended.h"

SpringVertex exactProjectedPoint(const SpringVertex& p) {
  const Extended x = p.x, y = p.y;
  const Extended depth = p.z + Extended(eyeDistance);
  // The scale comes from the unrounded depth, not from the float stored below.
  const Extended k = (1 / depth) * projectionScale;
  return {static_cast<float>((x * k) + screenCentreX), static_cast<float>((y * k) + screenCentreY),
          static_cast<float>(depth)};
}

#define MODE13_STAGE_FAST_PATH "engine/projection_lanes.inc"
#include "engine/stage_widths.inc"

void projectPoints(std::int32_t count, const SpringVertex* source, SpringVertex* destination) {
  atChosenWidth(twoLanes::projectPoints, fourLanes::projectPoints)(count, source, destination);
}
