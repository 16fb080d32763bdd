#pragma once

#include <cstdint>

#include "engine/engine_types.h"

// A corner together with what the rasterizer works out from it before any edge: its row
// and its 16.16 column. A driver places each vertex once a frame instead of each triangle
// corner once per triangle.
struct PlacedCorner {
  ShadeVertex at;
  std::int32_t row;  // y + 0.5 rounded
  std::int32_t x;    // x * 65536 rounded
  // Below every depth a small triangle with this corner can draw, or INT32_MIN where
  // that is not shown (engine/occlusion.h).
  std::int32_t depthFloor;
  std::int32_t unused;  // keeps records on 16-byte boundaries
};

PlacedCorner placeCorner(const ShadeVertex& corner);
