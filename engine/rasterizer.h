#pragma once

#include <cstdint>

#include "engine/engine_types.h"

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
