#pragma once

// The spring engine outside its programs, for tests and benchmarks: static buffers in
// place of the programs' allocations, the programs' constants and start, and a guard
// that sets a rounding mode and puts the previous one back.

#include <cfenv>
#include <cstdint>
#include <cstring>
#include <span>

#include "engine/animation.h"
#include "engine/engine_state.h"
#include "engine/frame_loop.h"
#include "engine/lighting.h"
#include "engine/normals.h"
#include "engine/overlays.h"
#include "engine/projection.h"
#include "engine/rasterizer.h"
#include "engine/reciprocals.h"
#include "engine/sine_table.h"
#include "engine/spring_mesh.h"
#include "engine/triangle_drivers.h"
#include "platform/frame_buffer.h"
#include "springnormal/weight_normals.h"

namespace mode13::test {

class RoundingMode {
 public:
  explicit RoundingMode(int mode) : previous_(std::fegetround()) { std::fesetround(mode); }
  ~RoundingMode() { std::fesetround(previous_); }
  RoundingMode(const RoundingMode&) = delete;
  RoundingMode& operator=(const RoundingMode&) = delete;

 private:
  int previous_;
};

struct EngineBuffers {
  std::uint8_t frame[pc::frameBytes];
  std::int32_t depths[pc::frameBytes];
  VertexFaces faces[2048];
  FaceNormal normals[4032];
  SpringVertex unitNormals[2048];
  LightVector lights[2048];
  float shades[2048];
  SpringVertex model[2048];
  TriangleIndices triangles[4096];
  SpringVertex rotated[4096];
};

inline EngineBuffers engineBuffers;

// Points the engine at the static buffers and sets the counts and the drawing window.
inline void useEngineBuffers() {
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

// A program's start in the current rounding mode: motion and frame-rate state at their
// start values, the tables, the mesh and the vertex-face table built.
inline void startEngine() {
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

// The programs' frames, stage by stage, with a clock that stays in second 0 and a present
// into presentedFrame.
inline std::uint8_t presentedFrame[pc::frameBytes];

using Stage = void (*)();

struct NamedStage {
  const char* name;
  Stage run;
};

inline void countFrameInSecondZero() { countFrame(0); }
inline void buildVertices() { buildSpringVertices(modelVertices); }
inline void projectVertices() { projectPoints(vertexCount, rotatedVertices, rotatedVertices); }
inline void projectLight() { projectPoints(1, &lightPoint, &lightPoint); }
inline void drawLit() { drawLitTriangles(triangleCount); }
inline void drawNormalShaded() { drawNormalShadedTriangles(triangleCount); }
inline void drawMarker() { drawLightMarker(1, &lightPoint); }
inline void drawReadout() { drawFrameRate(frameRateDigits); }
inline void present() { std::memcpy(presentedFrame, frameBuffer, pc::frameBytes); }

inline constexpr NamedStage springlitFrame[] = {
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

inline constexpr NamedStage springnormalFrame[] = {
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

inline void runFrame(std::span<const NamedStage> stages) {
  for (const NamedStage& stage : stages) stage.run();
}

// Where the spring may be drawn, and where the readout is.
inline bool inDrawingWindow(int x, int y) { return x >= 10 && x <= 310 && y >= 10 && y <= 190; }
inline bool inReadout(int x, int y) { return x <= 98 && y <= 4; }

// 64-bit FNV-1a, to pin pictures that a test has checked.
inline std::uint64_t hashBytes(std::span<const std::uint8_t> bytes,
                               std::uint64_t hash = 14695981039346656037ull) {
  for (std::uint8_t byte : bytes) hash = (hash ^ byte) * 1099511628211ull;
  return hash;
}

}  // namespace mode13::test
