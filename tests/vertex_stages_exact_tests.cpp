// The per-vertex and per-face stages compute in double where that provably gives the
// extended-precision result and fall back on their extended functions elsewhere. These
// tests throw random and deliberately hard inputs at each stage, in both rounding modes and
// at each width, and compare every stored bit with the extended function of that one
// element.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <tuple>

#include "engine/extended.h"
#include "engine/projection.h"
#include "engine/rotation.h"
#include "engine/spring_mesh.h"
#include "harness/engine_harness.h"
#include "tests/support/stage_widths.h"

namespace mode13::test {
namespace {

constexpr int modes[] = {FE_TONEAREST, FE_TOWARDZERO};

bool sameBits(const void* a, const void* b, std::size_t bytes) {
  return std::memcmp(a, b, bytes) == 0;
}

// Mostly ordinary coordinates; often values on a coarse grid (so that results land
// exactly on or next to rounding boundaries), zeros of both signs, tiny, denormal, huge
// and non-finite values.
class HardFloats {
 public:
  explicit HardFloats(unsigned seed) : random_(seed) {}

  float next() {
    const int kind = pick(0, 15);
    switch (kind) {
      case 0: return 0.0f;
      case 1: return -0.0f;
      case 2: return grid(1.0f);
      case 3: return grid(0.5f);
      case 4: return grid(0.125f);
      case 5: return nudged(grid(0.5f));
      case 6: return sign() * std::ldexp(uniform(1, 2), pick(-140, -100));  // tiny, denormal
      case 7: return sign() * std::ldexp(uniform(1, 2), pick(100, 127));    // huge
      case 8: return sign() * std::ldexp(uniform(1, 2), pick(-30, -10));    // near 0
      case 9: return pick(0, 40) == 0 ? (pick(0, 1) ? INFINITY : NAN) : uniform(-1, 1);
      default: return uniform(-400, 400);
    }
  }

  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  float uniform(float low, float high) {
    return std::uniform_real_distribution<float>(low, high)(random_);
  }

 private:
  float sign() { return pick(0, 1) ? 1.0f : -1.0f; }
  float grid(float step) { return static_cast<float>(pick(-64, 64)) * step; }
  float nudged(float value) {
    const int ulps = pick(-2, 2);
    for (int k = 0; k < ulps; ++k) value = std::nextafter(value, INFINITY);
    for (int k = 0; k > ulps; --k) value = std::nextafter(value, -INFINITY);
    return value;
  }

  std::mt19937 random_;
};

// A rounding mode and a width of the stages.
class VertexStagesExact : public ::testing::TestWithParam<std::tuple<int, std::int32_t>> {
 protected:
  void SetUp() override {
    if (!width_.choose(std::get<1>(GetParam()))) GTEST_SKIP() << noAvxHere;
    startEngine();
  }
  void TearDown() override { startEngine(); }

  static int roundingMode() { return std::get<0>(GetParam()); }

  void fillPoints(SpringVertex* points, int count, HardFloats& values) {
    for (int i = 0; i < count; ++i) points[i] = {values.next(), values.next(), values.next()};
  }

 private:
  StageWidth width_;
};

INSTANTIATE_TEST_SUITE_P(BothModesEachWidth, VertexStagesExact,
                         ::testing::Combine(::testing::ValuesIn(modes), eachStageWidth),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param) == FE_TONEAREST
                                                  ? "ToNearest"
                                                  : "TowardZero") +
                                  laneCountName(std::get<1>(info.param));
                         });

TEST_P(VertexStagesExact, FaceNormals) {
  const RoundingMode mode(roundingMode());
  HardFloats values(1);
  for (int round = 0; round < 50; ++round) {
    fillPoints(rotatedVertices, 64, values);
    triangleCount = 4031;  // odd: the last triangles fill no whole register
    for (int t = 0; t < triangleCount; ++t)
      triangleList[t] = {values.pick(0, 63), values.pick(0, 63), values.pick(0, 63)};
    computeFaceNormals();
    for (int t = 0; t < triangleCount; ++t) {
      const TriangleIndices& tri = triangleList[t];
      const FaceNormal expected = exactFaceNormal(
          rotatedVertices[tri.i0], rotatedVertices[tri.i1], rotatedVertices[tri.i2]);
      ASSERT_TRUE(sameBits(&faceNormals[t], &expected, sizeof expected)) << "triangle " << t;
    }
  }
}

TEST_P(VertexStagesExact, FaceNormalsOnRoundingBoundaries) {
  // e1 = (1, 0, 0), e2 = (0, y, 0): the normal's z is y itself, a tie or an ulp off one.
  const RoundingMode mode(roundingMode());
  triangleCount = 0;
  for (float half = -8.5f; half <= 8.5f; half += 1.0f)
    for (float y : {std::nextafter(half, -INFINITY), half, std::nextafter(half, INFINITY),
                    half + 0.5f, std::nextafter(half + 0.5f, -INFINITY)}) {
      const int base = 3 * triangleCount;
      rotatedVertices[base] = {300, -0.0f, 2};
      rotatedVertices[base + 1] = {301, -0.0f, 2};
      rotatedVertices[base + 2] = {300, y, 2};
      triangleList[triangleCount++] = {base, base + 1, base + 2};
    }
  computeFaceNormals();
  for (int t = 0; t < triangleCount; ++t) {
    const FaceNormal expected = exactFaceNormal(rotatedVertices[3 * t], rotatedVertices[3 * t + 1],
                                                rotatedVertices[3 * t + 2]);
    ASSERT_TRUE(sameBits(&faceNormals[t], &expected, sizeof expected)) << "triangle " << t;
  }
}


// Runs the stage on the vertices and faces set up, and compares each normal with the
// extended computation.
void expectVertexNormalsAsExtended() {
  computeVertexNormals();
  for (int v = 0; v < vertexCount; ++v) {
    const SpringVertex expected = exactVertexNormal(vertexFaces[v]);
    ASSERT_TRUE(sameBits(&vertexNormals[v], &expected, sizeof expected)) << "vertex " << v;
  }
}

TEST_P(VertexStagesExact, VertexNormals) {
  const RoundingMode mode(roundingMode());
  HardFloats values(2);
  const int magnitudes[] = {0, 1, 3, 1000, 1 << 20, 0x7FFFFFFF};  // the last sums wrap
  for (int round = 0; round < 20; ++round) {
    for (int t = 0; t < 4032; ++t) {
      const int limit = magnitudes[values.pick(0, 5)];
      faceNormals[t] = {values.pick(-limit, limit), values.pick(-limit, limit),
                        values.pick(-limit, limit)};
    }
    vertexCount = 2047;
    for (int v = 0; v < vertexCount; ++v) {
      for (int k = 0; k < maxFacesPerVertex; ++k) vertexFaces[v].slot[k] = values.pick(0, 4031);
      vertexFaces[v].slot[faceCountSlot] = values.pick(0, 30) == 0 ? 0 : values.pick(1, 6);
    }
    expectVertexNormalsAsExtended();
  }
}

TEST_P(VertexStagesExact, VertexNormalsNextToFloatBoundaries) {
  // The normal of (2^k, j, 0) has x = 1 - j^2 2^-(2k+1) + ...: for k = 12 next to the
  // midpoint below 1, for large k within a few double ulps of 1 itself.
  const RoundingMode mode(roundingMode());
  vertexCount = 0;
  for (int k = 8; k <= 30; ++k)
    for (int j = 1; j <= 3; ++j)
      for (int sign : {1, -1}) {
        faceNormals[vertexCount] = {sign * (1 << k), j, vertexCount % 3 - 1};
        vertexFaces[vertexCount] = {{vertexCount, 0, 0, 0, 0, 0, 1}};
        ++vertexCount;
      }
  expectVertexNormalsAsExtended();
}

TEST_P(VertexStagesExact, LightVectors) {
  const RoundingMode mode(roundingMode());
  HardFloats values(3);
  for (int round = 0; round < 50; ++round) {
    vertexCount = 2047;
    fillPoints(rotatedVertices, vertexCount, values);
    lightPoint = {values.next(), values.next(), values.next()};
    rotatedVertices[5] = lightPoint;  // no direction at all
    rotatedVertices[6] = {lightPoint.x, std::nextafter(lightPoint.y, INFINITY), lightPoint.z};
    computeLightVectors();
    for (int v = 0; v < vertexCount; ++v) {
      const LightVector expected = exactLightVector(lightPoint, rotatedVertices[v]);
      ASSERT_TRUE(sameBits(&lightVectors[v], &expected, sizeof expected)) << "vertex " << v;
    }
  }
}

TEST_P(VertexStagesExact, VertexShades) {
  // Light vectors stay within the pattern, as unit vectors do; on a grid of eighths the
  // shades and pattern cells often land exactly on a rounding boundary.
  const RoundingMode mode(roundingMode());
  HardFloats values(4);
  const float inverseDistances[] = {1.0f / 128, 1.0f / 256, 1.0f / 300, 1e-30f, 1e-3f, 2.0f};
  auto unitish = [&values] {
    return values.pick(0, 1) ? values.pick(-8, 8) / 8.0f : values.uniform(-1, 1);
  };
  for (int round = 0; round < 50; ++round) {
    vertexCount = 2047;
    for (int v = 0; v < vertexCount; ++v) {
      const float inverse =
          values.pick(0, 3) ? inverseDistances[values.pick(0, 5)] : values.uniform(0, 0.02f);
      lightVectors[v] = {unitish(), unitish(), unitish(), inverse};
      vertexNormals[v] = {unitish(), unitish(), values.pick(0, 9) ? unitish() : values.next()};
    }
    computeVertexShades();
    for (int v = 0; v < vertexCount; ++v) {
      const float expected = exactVertexShade(lightVectors[v], vertexNormals[v]);
      ASSERT_TRUE(sameBits(&vertexShades[v], &expected, sizeof expected)) << "vertex " << v;
    }
  }
}

TEST_P(VertexStagesExact, AShadeWhoseCosineDoubleCannotHold) {
  // The cosine 1 - 2^-60 is 1 in double: the shade would be 31.5 there, rounded to 32
  // (halved to 16 under the set cell), where the extended value lies just below 31.5.
  // Eight vertices fill whole registers of two or of four doubles.
  const RoundingMode mode(roundingMode());
  vertexCount = 8;
  for (int v = 0; v < vertexCount; ++v) {
    lightVectors[v] = {1, 0x1p-30f, 0, 1.0f / 256};
    vertexNormals[v] = {1, -0x1p-30f, 0};
  }
  computeVertexShades();
  for (int v = 0; v < vertexCount; ++v) EXPECT_EQ(vertexShades[v], 15.5f) << "vertex " << v;
}

TEST_P(VertexStagesExact, WeightedNormals) {
  const RoundingMode mode(roundingMode());
  HardFloats values(5);
  SpringVertex normals[2047];
  for (int round = 0; round < 50; ++round) {
    vertexCount = 2047;
    fillPoints(rotatedVertices, vertexCount, values);
    fillPoints(normals, vertexCount, values);
    std::memcpy(vertexNormals, normals, sizeof normals);
    lightPoint = {values.next(), values.next(), values.next()};
    rotatedVertices[5] = lightPoint;
    weightNormalsByLight();
    for (int v = 0; v < vertexCount; ++v) {
      const SpringVertex expected = exactWeightedNormal(lightPoint, rotatedVertices[v], normals[v]);
      ASSERT_TRUE(sameBits(&vertexNormals[v], &expected, sizeof expected)) << "vertex " << v;
    }
  }
}

TEST_P(VertexStagesExact, RotatedPointsInPlace) {
  const RoundingMode mode(roundingMode());
  HardFloats values(6);
  SpringVertex points[2047];
  for (int round = 0; round < 50; ++round) {
    RotationMatrix matrix;
    if (round % 2 == 0) {  // a real rotation, like the animation's
      buildRotationMatrix(values.pick(0, 1023), values.pick(0, 1023), values.pick(0, 1023),
                          matrix);
    } else {
      for (float& element : matrix.m) element = values.next();
    }
    fillPoints(points, 2047, values);
    std::memcpy(rotatedVertices, points, sizeof points);
    rotatePoints(2047, matrix, rotatedVertices, rotatedVertices);
    for (int i = 0; i < 2047; ++i) {
      const SpringVertex expected = exactRotatedPoint(points[i], matrix);
      ASSERT_TRUE(sameBits(&rotatedVertices[i], &expected, sizeof expected)) << "point " << i;
    }
  }
}

// Projects count points in place, as the frame does, and compares each with the extended
// computation.
void expectProjectedAsExtended(const SpringVertex* points, int count) {
  std::memcpy(rotatedVertices, points, count * sizeof *points);
  projectPoints(count, rotatedVertices, rotatedVertices);
  for (int i = 0; i < count; ++i) {
    const SpringVertex expected = exactProjectedPoint(points[i]);
    ASSERT_TRUE(sameBits(&rotatedVertices[i], &expected, sizeof expected)) << "point " << i;
  }
}

TEST_P(VertexStagesExact, ProjectedPointsInPlace) {
  // Besides the usual hard values, depths of 0 and next to 0 (z at or next to -824).
  const RoundingMode mode(roundingMode());
  HardFloats values(7);
  SpringVertex points[2047];
  for (int round = 0; round < 50; ++round) {
    fillPoints(points, 2047, values);
    for (int i = 0; i < 2047; i += 37)
      points[i].z = std::nextafter(-eyeDistance, values.pick(-1, 1) * INFINITY);
    expectProjectedAsExtended(points, 2047);
  }
}

TEST_P(VertexStagesExact, ProjectedPointsOnRoundingBoundaries) {
  // At z = -56 the scale is 1/3, inexact in either format: x = 3j 2^-17 and y = 3j 2^-18
  // give exact screen positions on a float (even j) or midway between two (odd j), where
  // the computed values lie a rounding error either side.
  const RoundingMode mode(roundingMode());
  HardFloats values(8);
  SpringVertex points[2048];
  for (SpringVertex& p : points) {
    const auto j = static_cast<float>(values.pick(-4000000, 4000000));
    p = {std::ldexp(3 * j, -17), std::ldexp(3 * j, -18), -56};
  }
  expectProjectedAsExtended(points, 2048);
}

TEST_P(VertexStagesExact, SpringVerticesFromSinesDoubleCannotHold) {
  // With a tube cosine of 2^-40, 90 c + 110 is exact in extended precision only: the
  // spring is then built from the extended values, bit for bit as the formulas give.
  const RoundingMode mode(roundingMode());
  sineTable[32 * 8 + quarterTurn] = 0x1.6a09e6p-40f;
  coilFactor = 1.37f;
  buildSpringVertices(modelVertices);
  const Extended f = coilFactor;
  for (int ring = 0; ring < springRings; ++ring) {
    const int angle = roundToInt32(Extended(16 * ring) * f) & tableAngleMask;
    const Extended rise = ((((8 * ring) * f) - 256) - 256) * Extended(0.5);
    for (int point = 0; point < ringPoints; ++point) {
      const Extended radius =
          90 * Extended(sineTable[32 * point + quarterTurn]) + 110;
      const SpringVertex expected = {
          static_cast<float>(Extended(sineTable[angle + quarterTurn]) * radius),
          static_cast<float>(Extended(sineTable[angle]) * radius),
          static_cast<float>(40 * Extended(sineTable[32 * point]) + rise)};
      const SpringVertex& v = modelVertices[ring * ringPoints + point];
      ASSERT_TRUE(sameBits(&v, &expected, sizeof expected)) << ring << " " << point;
    }
  }
}

}  // namespace
}  // namespace mode13::test
