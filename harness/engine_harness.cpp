#include "harness/engine_harness.h"

namespace mode13::test {

EngineBuffers engineBuffers;
std::uint8_t presentedFrame[pc::frameBytes];

void useEngineBuffers() {
  EngineBuffers& b = engineBuffers;
  frameBuffer = b.frame;
  depthBuffer = b.depths;
  vertexFaces = b.faces;
  faceNormals = b.normals;
  vertexNormals = b.unitNormals;
  lightVectors = b.lights;
  vertexShades = b.shades;
  modelVertices = b.model;
  triangleList = b.triangles;
  rotatedVertices = b.rotated;
  setMeshCountsAndClipWindow();
}

void startEngine() {
  useEngineBuffers();
  springMotion = springMotionAtStart;
  lightMotion = lightMotionAtStart;
  coilFactor = coilFactorAtStart;
  framesThisSecond = 0;
  lastSecond = 0;
  for (std::uint8_t& digit : frameRateDigits) digit = 0;
  buildSineTable();
  buildReciprocalTable();
  buildSpringMesh();
  buildVertexFaces();
}

void countFrameInSecondZero() { countFrame(0); }
void buildVertices() { buildSpringVertices(modelVertices); }
void projectVertices() { projectPoints(vertexCount, rotatedVertices, rotatedVertices); }
void projectLight() { projectPoints(1, &lightPoint, &lightPoint); }
void drawLit() { drawLitTriangles(triangleCount); }
void drawNormalShaded() { drawNormalShadedTriangles(triangleCount); }
void drawMarker() { drawLightMarker(1, &lightPoint); }
void drawReadout() { drawFrameRate(frameRateDigits); }
void present() { std::memcpy(presentedFrame, frameBuffer, pc::frameBytes); }

const NamedStage springlitFrame[16] = {
    {"countFrame", countFrameInSecondZero},
    {"buildSpringVertices", buildVertices},
    {"animateSpring", animateSpring},
    {"animateLight", animateLight},
    {"computeFaceNormals", computeFaceNormals},
    {"computeVertexNormals", computeVertexNormals},
    {"computeLightVectors", computeLightVectors},
    {"computeVertexShades", computeVertexShades},
    {"projectVertices", projectVertices},
    {"projectLight", projectLight},
    {"clearDepthBuffer", clearDepthBuffer},
    {"clearFrameBuffer", clearFrameBuffer},
    {"drawLitTriangles", drawLit},
    {"drawLightMarker", drawMarker},
    {"drawFrameRate", drawReadout},
    {"presentFrame", present},
};

const NamedStage springnormalFrame[15] = {
    {"countFrame", countFrameInSecondZero},
    {"buildSpringVertices", buildVertices},
    {"animateSpring", animateSpring},
    {"animateLight", animateLight},
    {"computeFaceNormals", computeFaceNormals},
    {"computeVertexNormals", computeVertexNormals},
    {"weightNormalsByLight", weightNormalsByLight},
    {"projectVertices", projectVertices},
    {"projectLight", projectLight},
    {"clearDepthBuffer", clearDepthBuffer},
    {"clearFrameBuffer", clearFrameBuffer},
    {"drawNormalShadedTriangles", drawNormalShaded},
    {"drawLightMarker", drawMarker},
    {"drawFrameRate", drawReadout},
    {"presentFrame", present},
};

void runFrame(std::span<const NamedStage> stages) {
  for (const NamedStage& stage : stages) stage.run();
}

}  // namespace mode13::test
