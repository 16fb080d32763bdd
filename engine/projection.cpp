#include "engine/projection.h"

void projectPoints(std::int32_t count, const SpringVertex* source, SpringVertex* destination) {
  for (std::int32_t i = 0; i < count; ++i) {
    const long double x = source[i].x, y = source[i].y;
    const long double depth = source[i].z + static_cast<long double>(eyeDistance);
    // The scale comes from the unrounded depth, not from the float stored below.
    const long double k = (1 / depth) * projectionScale;
    destination[i].z = static_cast<float>(depth);
    destination[i].x = static_cast<float>((x * k) + screenCentreX);
    destination[i].y = static_cast<float>((y * k) + screenCentreY);
  }
}
