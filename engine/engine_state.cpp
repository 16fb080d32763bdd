#include "engine/engine_state.h"

std::int32_t vertexCount;
std::int32_t triangleCount;
std::int32_t clipLeft, clipTop, clipRight, clipBottom;

std::uint8_t* frameBuffer;
std::int32_t* depthBuffer;
VertexFaces* vertexFaces;
FaceNormal* faceNormals;
SpringVertex* vertexNormals;
LightVector* lightVectors;
float* vertexShades;
SpringVertex* modelVertices;
TriangleIndices* triangleList;
SpringVertex* rotatedVertices;

std::int32_t framesThisSecond;
std::uint8_t lastSecond;
std::uint8_t frameRateDigits[10];
