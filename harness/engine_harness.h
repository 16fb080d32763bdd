#pragma once

// The spring engine outside its programs, for tests and benchmarks: static buffers in
// place of the programs' allocations, the programs' constants and start, and guards that
// set a rounding mode or the stages' width and put the previous one back.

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
#include "engine/program_rounding.h"
#include "engine/projection.h"
#include "engine/rasterizer.h"
#include "engine/reciprocals.h"
#include "engine/sine_table.h"
#include "engine/spring_mesh.h"
#include "engine/stage_lanes.h"
#include "engine/triangle_drivers.h"
#include "platform/pc/frame_buffer.h"
#include "springnormal/weight_normals.h"

namespace mode13::test {

// The processor's own rounding mode, FE_TONEAREST or FE_TOWARDZERO, for the scope: for
// references that the processor computes. A build that rounds by hand keeps the
// program's mode apart from it and runs the engine with the processor to nearest.
class ProcessorRoundingMode {
 public:
  explicit ProcessorRoundingMode(int mode) : previous_(std::fegetround()) { std::fesetround(mode); }
  ~ProcessorRoundingMode() { std::fesetround(previous_); }
  ProcessorRoundingMode(const ProcessorRoundingMode&) = delete;
  ProcessorRoundingMode& operator=(const ProcessorRoundingMode&) = delete;

 private:
  int previous_;
};

// The program's rounding mode (engine/program_rounding.h), from FE_TONEAREST or
// FE_TOWARDZERO, for the scope: the processor's too, but where the build rounds by hand.
class RoundingMode {
 public:
  explicit RoundingMode(int mode) : previous_(programRounding()) {
    setProgramRounding(mode == FE_TOWARDZERO ? Rounding::towardZero : Rounding::toNearestEven);
  }
  ~RoundingMode() { setProgramRounding(previous_); }
  RoundingMode(const RoundingMode&) = delete;
  RoundingMode& operator=(const RoundingMode&) = delete;

 private:
  Rounding previous_;
};

class StageWidth {
 public:
  StageWidth() = default;
  ~StageWidth() { chooseStageLaneCount(previous_); }
  StageWidth(const StageWidth&) = delete;
  StageWidth& operator=(const StageWidth&) = delete;

  // As chooseStageLaneCount: false where the build or the processor has no such width.
  bool choose(std::int32_t lanes) { return chooseStageLaneCount(lanes); }

 private:
  std::int32_t previous_ = stageLaneCount();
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

extern EngineBuffers engineBuffers;

// Points the engine at the static buffers and sets the counts and the drawing window.
void useEngineBuffers();

// Enough elements for a per-vertex stage to run both its register path and its tail, which
// falls back on the extended function, at either width: one register of four doubles and
// three more, or three registers of two and one more.
inline constexpr int registerAndTail = 7;

// A program's start in the current rounding mode: motion and frame-rate state at their
// start values, the tables, the mesh and the vertex-face table built.
void startEngine();

// The programs' frames, stage by stage, with a clock that stays in second 0 and a present
// into presentedFrame.
extern std::uint8_t presentedFrame[pc::frameBytes];

using Stage = void (*)();

struct NamedStage {
  const char* name;
  Stage run;
};

void countFrameInSecondZero();
void buildVertices();
void projectVertices();
void projectLight();
void drawLit();
void drawNormalShaded();
void drawMarker();
void drawReadout();
void present();

extern const NamedStage springlitFrame[16];
extern const NamedStage springnormalFrame[15];

void runFrame(std::span<const NamedStage> stages);

// Where the spring may be drawn, and where the readout is.
inline bool inDrawingWindow(int x, int y) { return x >= 10 && x <= 310 && y >= 10 && y <= 190; }
inline bool inReadout(int x, int y) { return x <= 98 && y <= 4; }

}  // namespace mode13::test
