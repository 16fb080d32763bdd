#include "engine/placed_corner.h"

#include "engine/exact_math.h"
#include "engine/occlusion.h"
#include "engine/raster_positions.h"

PlacedCorner placeCorner(const ShadeVertex& corner) {
  return {corner, cornerRow(corner.y), roundScaledToInt32(corner.x, 65536),
          nearestDrawableDepth(corner), 0};
}
