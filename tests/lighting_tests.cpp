#include <gtest/gtest.h>

#include "engine/animation.h"
#include "engine/lighting.h"
#include "harness/engine_harness.h"

namespace mode13::test {
namespace {

TEST(PatternMask, ACheckerOfTwoByTwoBlocksSetAtTheTopLeft) {
  for (int row = 0; row < 16; ++row)
    for (int column = 0; column < 16; ++column)
      ASSERT_EQ(patternMask[row * 16 + column], (row / 2 + column / 2) % 2 == 0 ? 1 : 0)
          << row << " " << column;
}

class Lighting : public ::testing::Test {
 protected:
  void SetUp() override {
    useEngineBuffers();
    vertexCount = 1;
    rotatedVertices[0] = {0, 0, 0};
  }
  void TearDown() override { useEngineBuffers(); }

  // One vertex at the origin, the light at distance along a unit direction.
  float shade(SpringVertex direction, float distance, float facing) {
    lightPoint = {direction.x * distance, direction.y * distance, direction.z * distance};
    vertexNormals[0] = {direction.x * facing, direction.y * facing, direction.z * facing};
    computeLightVectors();
    computeVertexShades();
    return vertexShades[0];
  }
};

TEST_F(Lighting, LightVectorsPointTowardsTheLightWithTheInverseDistance) {
  rotatedVertices[0] = {1, 2, 3};
  lightPoint = {4, 6, 3};
  computeLightVectors();
  EXPECT_FLOAT_EQ(lightVectors[0].x, 0.6f);
  EXPECT_FLOAT_EQ(lightVectors[0].y, 0.8f);
  EXPECT_EQ(lightVectors[0].z, 0.0f);
  EXPECT_FLOAT_EQ(lightVectors[0].invDistance, 0.2f);
}

TEST_F(Lighting, ShadesFromAngleDistanceAndPattern) {
  // Light along -x picks row 0, column 7: a clear cell. Along +z row 7, column 7: set.
  const SpringVertex clearCell{-1, 0, 0}, setCell{0, 0, 1}, alongX{1, 0, 0}, alongY{0, 1, 0};
  struct Case {
    int mode;
    SpringVertex direction;
    float distance, facing, shade;
  };
  const Case cases[] = {
      {FE_TONEAREST, clearCell, 128, 1, 63},
      {FE_TONEAREST, setCell, 128, 1, 31.5f},
      {FE_TONEAREST, clearCell, 64, 1, 63},    // 126 capped
      {FE_TONEAREST, clearCell, 256, 1, 32},   // 31.5 to even
      {FE_TOWARDZERO, clearCell, 256, 1, 31},  // 31.5 toward zero
      {FE_TONEAREST, clearCell, 128, -1, 1},   // turned away: dim, not black
      {FE_TONEAREST, setCell, 128, -1, 0.5f},
      {FE_TONEAREST, alongX, 128, 1, 31.5f},   // row 14, column 7: set
      {FE_TONEAREST, alongY, 128, 1, 31.5f},   // row 7, column 14: set
      {FE_TONEAREST, {0, -1, 0}, 128, 1, 63},  // row 7, column 0: clear
  };
  for (const Case& c : cases) {
    const RoundingMode mode(c.mode);
    EXPECT_EQ(shade(c.direction, c.distance, c.facing), c.shade)
        << "direction " << c.direction.x << "," << c.direction.y << "," << c.direction.z
        << " distance " << c.distance << " facing " << c.facing;
  }
}

}  // namespace
}  // namespace mode13::test
