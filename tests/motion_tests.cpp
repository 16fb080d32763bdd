#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <vector>

#include "engine/animation.h"
#include "engine/extended.h"
#include "engine/projection.h"
#include "engine/rotation.h"
#include "harness/engine_harness.h"
#include "tests/support/stage_widths.h"

namespace mode13::test {
namespace {

// The point rotated in every element of a full register and a tail, which must agree.
SpringVertex rotated(const RotationMatrix& matrix, SpringVertex point) {
  SpringVertex points[registerAndTail];
  std::fill(std::begin(points), std::end(points), point);
  rotatePoints(registerAndTail, matrix, points, points);
  for (const SpringVertex& p : points)
    EXPECT_TRUE(std::memcmp(&p, &points[0], sizeof p) == 0)
        << p.x << "," << p.y << "," << p.z << " beside " << points[0].x << "," << points[0].y
        << "," << points[0].z;
  return points[0];
}

class Rotation : public AtEachStageWidth {};

INSTANTIATE_TEST_SUITE_P(EachWidth, Rotation, eachStageWidth, laneCountParamName);

TEST_P(Rotation, NoTurnIsTheIdentityExactlyToNearestAndNearlyTowardZero) {
  {
    const RoundingMode mode(FE_TONEAREST);
    buildSineTable();
    RotationMatrix m;
    buildRotationMatrix(0, 0, 0, m);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(m.m[i], i % 4 == 0 ? 1.0f : 0.0f) << i;
  }
  const RoundingMode mode(FE_TOWARDZERO);
  buildSineTable();
  RotationMatrix m;
  buildRotationMatrix(0, 0, 0, m);
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(m.m[i], i % 4 == 0 ? 1.0f : 0.0f, 1e-6) << i;
}

TEST_P(Rotation, QuarterTurnsAboutEachAxis) {
  struct Case {
    int a, b, c;
    SpringVertex expected;  // of (1, 2, 3)
  };
  const Case cases[] = {
      {256, 0, 0, {1, -3, 2}},  // (x, -z, y)
      {0, 256, 0, {3, 2, -1}},  // (z, y, -x)
      {0, 0, 256, {-2, 1, 3}},  // (-y, x, z)
  };
  for (int m : {FE_TONEAREST, FE_TOWARDZERO}) {
    const RoundingMode mode(m);
    buildSineTable();
    for (const Case& c : cases) {
      RotationMatrix matrix;
      buildRotationMatrix(c.a, c.b, c.c, matrix);
      const SpringVertex p = rotated(matrix, {1, 2, 3});
      EXPECT_NEAR(p.x, c.expected.x, 1e-5) << c.a << " " << c.b << " " << c.c;
      EXPECT_NEAR(p.y, c.expected.y, 1e-5) << c.a << " " << c.b << " " << c.c;
      EXPECT_NEAR(p.z, c.expected.z, 1e-5) << c.a << " " << c.b << " " << c.c;
    }
  }
}

class Projection : public AtEachStageWidth {};

INSTANTIATE_TEST_SUITE_P(EachWidth, Projection, eachStageWidth, laneCountParamName);

TEST_P(Projection, TheScreenCentreShowsTheOriginInBothModes) {
  // The two points in turn through a full register and a tail.
  const SpringVertex origin{0, 0, 0}, other{100, 50, 200};
  const SpringVertex projectedOrigin{160, 100, 824}, projectedOther{185, 112.5f, 1024};
  for (int m : {FE_TONEAREST, FE_TOWARDZERO}) {
    const RoundingMode mode(m);
    SpringVertex points[registerAndTail];
    for (int k = 0; k < registerAndTail; ++k) points[k] = k % 2 == 0 ? origin : other;
    projectPoints(registerAndTail, points, points);
    for (int k = 0; k < registerAndTail; ++k) {
      const SpringVertex& expected = k % 2 == 0 ? projectedOrigin : projectedOther;
      EXPECT_EQ(points[k].x, expected.x) << k;
      EXPECT_EQ(points[k].y, expected.y) << k;
      EXPECT_EQ(points[k].z, expected.z) << k;
    }
  }
}

TEST_P(Projection, TheScaleComesFromTheUnroundedDepth) {
  // z + 824 is not a float; over many x some projections show whether the scale was
  // taken from it or from the float stored as the new depth.
  // One call for all: the register path meets many telling points, and the tail, at either
  // width the last point, is one.
  const RoundingMode mode(FE_TONEAREST);
  const float z = 0.001f;
  const Extended depth = Extended(824.0f) + z;
  constexpr int count = 2001;  // full registers of two or four, and one more
  std::vector<SpringVertex> points(count);
  for (int x = 1; x <= count; ++x) points[x - 1] = {static_cast<float>(x), 0, z};
  projectPoints(count, points.data(), points.data());
  int telling = 0;
  for (int x = 1; x <= count; ++x) {
    const SpringVertex& point = points[x - 1];
    const float unrounded = static_cast<float>(x * ((1 / depth) * 256) + 160);
    const float rounded =
        static_cast<float>(x * ((1 / Extended(point.z)) * 256) + 160);
    ASSERT_EQ(point.x, unrounded) << x;
    telling += unrounded != rounded;
  }
  EXPECT_GT(telling, 0);
}

class Animation : public ::testing::Test {
 protected:
  void SetUp() override { startEngine(); }
};

TEST_F(Animation, TheFirstFrameTurnsTheSpringOneStepAndTheLightItsFirstStep) {
  animateSpring();
  animateLight();
  EXPECT_EQ(springMotion.angleX, 1);
  EXPECT_EQ(springMotion.angleY, 1);
  EXPECT_EQ(springMotion.angleZ, 1);
  EXPECT_EQ(springMotion.wavePhase, 4);
  EXPECT_NEAR(coilFactor, 1.0 + 0.9 * std::sin(4 * std::numbers::pi / 512), 1e-6);
  EXPECT_EQ(lightMotion.angleX, 3);
  EXPECT_EQ(lightMotion.angleY, 3);
  EXPECT_EQ(lightMotion.angleZ, 1);
  RotationMatrix m;
  buildRotationMatrix(1, 1, 1, m);
  EXPECT_EQ(rotatedVertices[0].x, rotated(m, modelVertices[0]).x);
  EXPECT_EQ(rotatedVertices[2047].z, rotated(m, modelVertices[2047]).z);
}

// Over a whole period of the motion, in both modes: the light stays on its sphere and its
// marker inside the frame, clear of the readout.
TEST_F(Animation, TheLightCirclesOnASphereAndItsMarkerStaysOnScreen) {
  for (int m : {FE_TONEAREST, FE_TOWARDZERO}) {
    const RoundingMode mode(m);
    startEngine();
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (int frame = 0; frame < 1024; ++frame) {
      animateLight();
      const float radius = std::hypot(lightPoint.x, lightPoint.y, lightPoint.z);
      ASSERT_NEAR(radius, 300, 1e-3) << frame;
      projectPoints(1, &lightPoint, &lightPoint);
      minX = std::min(minX, std::nearbyint(lightPoint.x));
      maxX = std::max(maxX, std::nearbyint(lightPoint.x));
      minY = std::min(minY, std::nearbyint(lightPoint.y));
      maxY = std::max(maxY, std::nearbyint(lightPoint.y));
    }
    EXPECT_GE(minX, 62);
    EXPECT_LE(maxX, 255);
    EXPECT_GE(minY, 1);
    EXPECT_LE(maxY, 199);
  }
}

TEST_F(Animation, TheWaveBreathesBetweenATenthAndNineTenthsAndRepeatsEvery256Frames) {
  float least = 2, most = 0;
  for (int frame = 0; frame < 256; ++frame) {
    animateSpring();
    least = std::min(least, coilFactor);
    most = std::max(most, coilFactor);
  }
  EXPECT_NEAR(least, 0.1f, 1e-6);
  EXPECT_NEAR(most, 1.9f, 1e-6);
  const float atFrame256 = coilFactor;
  for (int frame = 0; frame < 256; ++frame) animateSpring();
  EXPECT_EQ(coilFactor, atFrame256);
}

}  // namespace
}  // namespace mode13::test
