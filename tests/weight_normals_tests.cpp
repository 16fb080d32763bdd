// springnormal's shading beside springlit's, on one vertex drawn as one pixel.

#include <gtest/gtest.h>

#include "engine/animation.h"
#include "engine/lighting.h"
#include "engine/triangle_drivers.h"
#include "springnormal/weight_normals.h"
#include "harness/engine_harness.h"

namespace mode13::test {
namespace {

class Shading : public ::testing::Test {
 protected:
  void SetUp() override {
    useEngineBuffers();
    vertexCount = 1;
    triangleList[0] = {0, 0, 0};
  }
  void TearDown() override { useEngineBuffers(); }

  // The light at distance from the vertex along -x (a clear pattern cell for springlit),
  // the vertex's unit normal given; returns the palette index drawn for the vertex.
  int drawnShade(bool springnormal, float distance, SpringVertex normal) {
    const RoundingMode mode(springnormal ? FE_TOWARDZERO : FE_TONEAREST);
    buildReciprocalTable();
    rotatedVertices[0] = {0, 0, 0};
    lightPoint = {-distance, 0, 0};
    vertexNormals[0] = normal;
    if (springnormal) {
      weightNormalsByLight();
    } else {
      computeLightVectors();
      computeVertexShades();
    }
    clearDepthBuffer();
    clearFrameBuffer();
    rotatedVertices[0] = {100, 50, 500};  // projected
    if (springnormal)
      drawNormalShadedTriangles(1);
    else
      drawLitTriangles(1);
    return frameBuffer[50 * 320 + 100];
  }
};

TEST_F(Shading, SpringnormalShadesByTheAngleAloneAndSpringlitAlsoByDistance) {
  const SpringVertex facing{-1, 0, 0}, away{1, 0, 0}, tangent{0, 1, 0};
  struct Case {
    float distance;
    SpringVertex normal;
    int springlit, springnormal;
  };
  const Case cases[] = {
      {128, facing, 63, 63}, {256, facing, 32, 63},  {512, facing, 16, 63},
      {128, away, 1, 1},     {128, tangent, 32, 32}, {256, tangent, 16, 32},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(drawnShade(false, c.distance, c.normal), c.springlit) << c.distance;
    EXPECT_EQ(drawnShade(true, c.distance, c.normal), c.springnormal) << c.distance;
  }
}

TEST_F(Shading, TheWeightedComponentsSumToTheCosine) {
  const RoundingMode mode(FE_TOWARDZERO);
  rotatedVertices[0] = {1, 2, 3};
  lightPoint = {4, 6, 3};  // direction (0.6, 0.8, 0)
  vertexNormals[0] = {0.6f, 0, 0.8f};
  weightNormalsByLight();
  EXPECT_NEAR(vertexNormals[0].x, 0.36f, 1e-7);
  EXPECT_EQ(vertexNormals[0].y, 0.0f);
  EXPECT_EQ(vertexNormals[0].z, 0.0f);
}

}  // namespace
}  // namespace mode13::test
