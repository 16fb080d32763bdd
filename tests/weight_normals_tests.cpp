// springnormal's shading beside springlit's, on vertices drawn as one pixel each.

#include <gtest/gtest.h>

#include <vector>

#include "engine/animation.h"
#include "engine/lighting.h"
#include "engine/triangle_drivers.h"
#include "springnormal/weight_normals.h"
#include "harness/engine_harness.h"
#include "tests/support/stage_widths.h"

namespace mode13::test {
namespace {

// Each case in every vertex of a full register and a tail, at each width.
class Shading : public AtEachStageWidth {
 protected:
  void SetUp() override {
    AtEachStageWidth::SetUp();
    useEngineBuffers();
    vertexCount = registerAndTail;
  }
  void TearDown() override { useEngineBuffers(); }

  // The light at distance from the vertices along -x (a clear pattern cell for springlit),
  // their unit normal given; returns the palette index drawn for each, one pixel a vertex.
  std::vector<int> drawnShades(bool springnormal, float distance, SpringVertex normal) {
    const RoundingMode mode(springnormal ? FE_TOWARDZERO : FE_TONEAREST);
    buildReciprocalTable();
    lightPoint = {-distance, 0, 0};
    for (int v = 0; v < registerAndTail; ++v) {
      rotatedVertices[v] = {0, 0, 0};
      vertexNormals[v] = normal;
    }
    if (springnormal) {
      weightNormalsByLight();
    } else {
      computeLightVectors();
      computeVertexShades();
    }
    clearDepthBuffer();
    clearFrameBuffer();
    triangleCount = registerAndTail;
    for (int v = 0; v < registerAndTail; ++v) {
      rotatedVertices[v] = {100 + 2.0f * v, 50, 500};  // projected
      triangleList[v] = {v, v, v};
    }
    if (springnormal)
      drawNormalShadedTriangles(triangleCount);
    else
      drawLitTriangles(triangleCount);
    std::vector<int> drawn;
    for (int v = 0; v < registerAndTail; ++v) drawn.push_back(frameBuffer[50 * 320 + 100 + 2 * v]);
    return drawn;
  }
};

INSTANTIATE_TEST_SUITE_P(EachWidth, Shading, eachStageWidth, laneCountParamName);

TEST_P(Shading, SpringnormalShadesByTheAngleAloneAndSpringlitAlsoByDistance) {
  const SpringVertex facing{-1, 0, 0}, away{1, 0, 0}, tangent{0, 1, 0}, slanted{-0.6f, 0.8f, 0};
  struct Case {
    float distance;
    SpringVertex normal;
    int springlit, springnormal;
  };
  const Case cases[] = {
      {128, facing, 63, 63}, {256, facing, 32, 63},  {512, facing, 16, 63},
      {128, away, 1, 1},     {128, tangent, 32, 32}, {256, tangent, 16, 32},
      // 31 * 0.6 + 32 = 50.6: to nearest in springlit, toward zero in springnormal.
      {128, slanted, 51, 50}, {256, slanted, 25, 50},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(drawnShades(false, c.distance, c.normal),
              std::vector<int>(registerAndTail, c.springlit))
        << c.distance;
    EXPECT_EQ(drawnShades(true, c.distance, c.normal),
              std::vector<int>(registerAndTail, c.springnormal))
        << c.distance;
  }
}

TEST_P(Shading, TheWeightedComponentsSumToTheCosine) {
  const RoundingMode mode(FE_TOWARDZERO);
  lightPoint = {4, 6, 3};  // direction (0.6, 0.8, 0)
  for (int v = 0; v < registerAndTail; ++v) {
    rotatedVertices[v] = {1, 2, 3};
    // 0.6 times 0.8f is no float: the register path can settle it toward zero.
    vertexNormals[v] = {0.8f, 0, 0.6f};
  }
  weightNormalsByLight();
  for (int v = 0; v < registerAndTail; ++v) {
    EXPECT_NEAR(vertexNormals[v].x, 0.48f, 1e-7) << v;
    EXPECT_EQ(vertexNormals[v].y, 0.0f) << v;
    EXPECT_EQ(vertexNormals[v].z, 0.0f) << v;
  }
}

}  // namespace
}  // namespace mode13::test
