#pragma once

#include "engine/engine_types.h"

// springnormal's shading stage: after computeVertexNormals(), each vertexNormals record
// becomes its unit normal weighted component by component with the unit vector from the
// rotated vertex towards the rotated light point. The components sum to the cosine of
// the angle between the two.
void weightNormalsByLight();

// One weighted normal in extended precision, from the light point, the rotated vertex and
// its unit normal; the stage falls back on it where double precision cannot settle a value.
SpringVertex exactWeightedNormal(const SpringVertex& light, const SpringVertex& p,
                                 const SpringVertex& n);
