// springnormal: the spring shaded by the angle to the light alone, every rounding toward
// zero, frame after frame until Escape.

#include <cfenv>
#include <cstdlib>

#include "engine/animation.h"
#include "engine/engine_state.h"
#include "engine/frame_loop.h"
#include "engine/normals.h"
#include "engine/overlays.h"
#include "engine/program_rounding.h"
#include "engine/projection.h"
#include "engine/rasterizer.h"
#include "engine/reciprocals.h"
#include "engine/sine_table.h"
#include "engine/spring_mesh.h"
#include "engine/triangle_drivers.h"
#include "platform/pc.h"
#include "springnormal/weight_normals.h"

namespace {

constexpr std::uint8_t escapePressed = 1;

// Room for 4096 points, of which the spring uses 2048; not taken from the heap.
SpringVertex staticRotatedVertices[4096];

template <typename T>
T* allocate(std::size_t bytes) {
  return static_cast<T*>(std::malloc(bytes));
}

// The seven buffers, in this order, kept until the program ends and not tested.
void allocateBuffers() {
  frameBuffer = allocate<std::uint8_t>(64000);
  depthBuffer = allocate<std::int32_t>(256000);
  vertexFaces = allocate<VertexFaces>(57344);
  faceNormals = allocate<FaceNormal>(48384);
  vertexNormals = allocate<SpringVertex>(24576);
  modelVertices = allocate<SpringVertex>(24576);
  triangleList = allocate<TriangleIndices>(49152);
}

// Entries 0 to 63 only: the readout's ink, 64, keeps the default palette's colour.
void setPalette() {
  for (int n = 0; n < 64; ++n) pc::setPaletteEntry(n, 0, n, 0);
}

void setEngineConstants() {
  setMeshCountsAndClipWindow();
  rotatedVertices = staticRotatedVertices;
}

void start() {
  pc::setBreakIgnored(true);
  std::fesetenv(FE_DFL_ENV);
  setProgramRounding(Rounding::towardZero);
  pc::setVideoMode(pc::graphicsMode);
  allocateBuffers();
  setPalette();
  buildSineTable();
  buildReciprocalTable();
  setEngineConstants();
  buildSpringMesh();
  buildVertexFaces();
}

void drawFrame() {
  countFrame(pc::timeOfDay().seconds);
  buildSpringVertices(modelVertices);
  animateSpring();
  animateLight();
  computeFaceNormals();
  computeVertexNormals();
  weightNormalsByLight();
  projectPoints(vertexCount, rotatedVertices, rotatedVertices);
  projectPoints(1, &lightPoint, &lightPoint);
  clearDepthBuffer();
  clearFrameBuffer();
  drawNormalShadedTriangles(triangleCount);
  drawLightMarker(1, &lightPoint);
  drawFrameRate(frameRateDigits);
  pc::presentFrame(frameBuffer);
}

void end() {
  pc::setVideoMode(pc::textMode);
  pc::setBreakIgnored(false);
}

}  // namespace

int main() {
  start();
  do {
    drawFrame();
  } while (pc::readScanCode() != escapePressed);
  end();
  return EXIT_SUCCESS;
}
