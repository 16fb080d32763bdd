#pragma once

#include <cstdint>

// The engine's records: plain 32-bit fields, laid out as the frame loop allocates them.

struct SpringVertex {  // a model, rotated or projected point; also a unit normal
  float x, y, z;
};

struct TriangleIndices {  // vertex index = ring * 32 + point
  std::int32_t i0, i1, i2;
};

struct RotationMatrix {  // a point is a row vector multiplied by the matrix
  float m[9];
};

struct ShadeVertex {  // one triangle corner as the rasterizer takes it
  float x, y, z, shade;
};

struct FaceNormal {  // cross product of two edges, not normalised
  std::int32_t nx, ny, nz;
};

struct VertexFaces {  // slots 0 to 5: faceNormals indices; slot 6: how many are used
  std::int32_t slot[7];
};

struct LightVector {  // unit vector from a vertex towards the light, and 1 / distance
  float x, y, z, invDistance;
};

static_assert(sizeof(SpringVertex) == 12 && sizeof(TriangleIndices) == 12);
static_assert(sizeof(FaceNormal) == 12 && sizeof(VertexFaces) == 28);
static_assert(sizeof(LightVector) == 16 && sizeof(ShadeVertex) == 16);
