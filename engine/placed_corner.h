#pragma once

#include <cstdint>

#include "engine/engine_types.h"
#include "engine/exact_math.h"
#include "engine/raster_positions.h"

// A corner together with what the rasterizer works out from it before any edge: its row
// and its 16.16 column. A driver places each vertex once a frame instead of each triangle
// corner once per triangle.
struct PlacedCorner {
  ShadeVertex at;
  std::int32_t row;  // y + 0.5 rounded
  std::int32_t x;    // x * 65536 rounded
};

inline PlacedCorner placeCorner(const ShadeVertex& corner) {
  return {corner, cornerRow(corner.y), roundScaledToInt32(corner.x, 65536)};
}
