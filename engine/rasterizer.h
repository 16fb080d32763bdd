#pragma once

#include <cstdint>

#include "engine/engine_types.h"
#include "engine/placed_corner.h"

// A Gouraud-shaded, depth-tested triangle into frameBuffer and depthBuffer, inside the
// inclusive window clipLeft..clipRight, clipTop..clipBottom. Depth and shade are
// interpolated linearly in screen space; the written palette index is the integer part
// of the shade (8.8 fixed point), the depth 16.16 with smaller nearer.
//
// Corners are given in screen space: column, row, depth, shade. The winding does not
// matter; the order of the arguments only decides between corners on one row. Needs the
// reciprocal table built (engine/reciprocals.h).
void drawShadedTriangle(const ShadeVertex& first, const ShadeVertex& second,
                        const ShadeVertex& third);

// How the depth test treats the triangle that already holds a pixel.
enum class PixelRule {
  nearer,          // triangles drawn in list order: only a nearer one takes the pixel
  nearerRecorded,  // the same, and the pixel keeps the index of the triangle holding it
  // For triangles drawn after others that come later in the list: a nearer triangle takes
  // the pixel, and so does one as near that comes earlier in the list than the holder.
  nearerOrEarlierInList,
};

// drawShadedTriangle for the triangle of that index in triangleList, from placed corners,
// under the rule nearerRecorded or nearerOrEarlierInList. After the buffers are cleared,
// drawing some of a frame's triangles in list order with nearerRecorded, then the rest in
// list order with nearerOrEarlierInList, gives the pixels and depths that drawing them all
// in list order would.
void drawPlacedTriangle(const PlacedCorner& first, const PlacedCorner& second,
                        const PlacedCorner& third, std::uint16_t triangle, PixelRule rule);
