#pragma once

#include "engine/engine_types.h"

// The spring: 64 rings of 32 points around a tube wound about the z axis, open at both
// ends. Vertex index = ring * 32 + point.

constexpr int springRings = 64;
constexpr int ringPoints = 32;

// buildSpringVertices(modelVertices), then buildTriangleList(triangleList).
void buildSpringMesh();

// The 2048 vertices from the current coilFactor: the rings spread over 16 * 63 * f table
// angles and rise 4 * 63 * f units from z = -256.
void buildSpringVertices(SpringVertex* vertices);

// The 4032 triangles, two per quad between ring i and ring i + 1.
void buildTriangleList(TriangleIndices* triangles);
