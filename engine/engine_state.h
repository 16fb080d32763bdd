#pragma once

#include <cstdint>

#include "engine/engine_types.h"

// The frame loop's shared state: the counts, the drawing window, the buffers a program
// allocates at start, and the frame-rate state. Each stage's own state lives beside it.

extern std::int32_t vertexCount;    // 2048
extern std::int32_t triangleCount;  // 4032
extern std::int32_t clipLeft, clipTop, clipRight, clipBottom;  // inclusive

extern std::uint8_t* frameBuffer;   // 64000 bytes
extern std::int32_t* depthBuffer;   // 64000 depths, 16.16, smaller is nearer
extern VertexFaces* vertexFaces;    // 2048
extern FaceNormal* faceNormals;     // 4032
extern SpringVertex* vertexNormals; // 2048
extern LightVector* lightVectors;   // 2048, springlit only
extern float* vertexShades;         // 2048, springlit only
extern SpringVertex* modelVertices; // 2048
extern TriangleIndices* triangleList;  // room for 4096
extern SpringVertex* rotatedVertices;  // room for 4096

extern std::int32_t framesThisSecond;
extern std::uint8_t lastSecond;
extern std::uint8_t frameRateDigits[10];  // 80-bit packed decimal, sign byte last
