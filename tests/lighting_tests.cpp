#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/animation.h"
#include "engine/lighting.h"
#include "harness/engine_harness.h"
#include "tests/support/stage_widths.h"

namespace mode13::test {
namespace {

TEST(PatternMask, ACheckerOfTwoByTwoBlocksSetAtTheTopLeft) {
  for (int row = 0; row < 16; ++row)
    for (int column = 0; column < 16; ++column)
      ASSERT_EQ(patternMask[row * 16 + column], (row / 2 + column / 2) % 2 == 0 ? 1 : 0)
          << row << " " << column;
}

// Each case in every element of a full register and a tail, at each width.
class Lighting : public AtEachStageWidth {
 protected:
  void SetUp() override {
    AtEachStageWidth::SetUp();
    useEngineBuffers();
    vertexCount = registerAndTail;
    for (int k = 0; k < registerAndTail; ++k) rotatedVertices[k] = {0, 0, 0};
  }
  void TearDown() override { useEngineBuffers(); }

  // The vertices at the origin, the light at distance along a unit direction; the shades.
  std::vector<float> shades(SpringVertex direction, float distance, float facing) {
    lightPoint = {direction.x * distance, direction.y * distance, direction.z * distance};
    for (int k = 0; k < registerAndTail; ++k)
      vertexNormals[k] = {direction.x * facing, direction.y * facing, direction.z * facing};
    computeLightVectors();
    computeVertexShades();
    return {vertexShades, vertexShades + registerAndTail};
  }
};

INSTANTIATE_TEST_SUITE_P(EachWidth, Lighting, eachStageWidth, laneCountParamName);

TEST_P(Lighting, LightVectorsPointTowardsTheLightWithTheInverseDistance) {
  struct Case {
    const char* what;
    SpringVertex light;
    LightVector expected;  // from the vertex (1, 2, 3)
  };
  const Case cases[] = {
      // A zero component never settles in double: the extended function gives it.
      {"in the vertex's plane", {4, 6, 3}, {0.6f, 0.8f, 0, 0.2f}},
      {"off every axis", {3, 8, 12}, {2 / 11.0f, 6 / 11.0f, 9 / 11.0f, 1 / 11.0f}},
  };
  for (const Case& c : cases) {
    for (int k = 0; k < registerAndTail; ++k) rotatedVertices[k] = {1, 2, 3};
    lightPoint = c.light;
    computeLightVectors();
    for (int k = 0; k < registerAndTail; ++k) {
      SCOPED_TRACE(std::string(c.what) + ", vertex " + std::to_string(k));
      EXPECT_FLOAT_EQ(lightVectors[k].x, c.expected.x);
      EXPECT_FLOAT_EQ(lightVectors[k].y, c.expected.y);
      EXPECT_FLOAT_EQ(lightVectors[k].z, c.expected.z);
      EXPECT_FLOAT_EQ(lightVectors[k].invDistance, c.expected.invDistance);
    }
  }
}

TEST_P(Lighting, ShadesFromAngleDistanceAndPattern) {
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
    EXPECT_EQ(shades(c.direction, c.distance, c.facing),
              std::vector<float>(registerAndTail, c.shade))
        << "direction " << c.direction.x << "," << c.direction.y << "," << c.direction.z
        << " distance " << c.distance << " facing " << c.facing;
  }
}

}  // namespace
}  // namespace mode13::test
