#pragma once

#include "engine/engine_types.h"

// Face normals, the vertex-to-face table and the vertex normals of the rotated spring.

constexpr int maxFacesPerVertex = 6;
constexpr int faceCountSlot = 6;

// For every vertex, the indices of the faceNormals of the triangles that use it, in
// triangle order, and their count in slot 6. Once at start, after the triangle list.
void buildVertexFaces();

// Per triangle of triangleList, the cross product of the edges P1 - P0 and P2 - P0 of
// rotatedVertices, each component rounded to an integer.
void computeFaceNormals();

// Per vertex, the mean of its face normals, normalised.
void computeVertexNormals();

// One face normal and one vertex normal (from faceNormals) in extended precision, as the
// stages above store them; the stages fall back on these where double precision cannot
// settle a value.
FaceNormal exactFaceNormal(const SpringVertex& p0, const SpringVertex& p1,
                           const SpringVertex& p2);
SpringVertex exactVertexNormal(const VertexFaces& faces);
