#pragma once

#include <cstdint>

#include "engine/engine_types.h"

// A Gouraud-shaded, depth-tested triangle into frameBuffer and depthBuffer, inside the
// inclusive window clipLeft..clipRight, clipTop..clipBottom. Depth and shade are
// interpolated linearly in screen space; the written palette index is the integer part
// of the shade (8.8 fixed point), the depth 16.16 with smaller nearer.
//
// Corners are given in screen space: column, row, depth, shade. The winding does not
// matter; the order of the arguments only decides between corners on one row.

// The reciprocals 1/n of small heights and span lengths, built in the current rounding
// mode. Called once at start, after the mode is set and before the first triangle.
void buildReciprocalTable();

void drawShadedTriangle(const ShadeVertex& first, const ShadeVertex& second,
                        const ShadeVertex& third);
