/*
 * Checks the normals stages at each stage width: which triangles are listed for a vertex, the
 * integer normals of the faces and the unit normals of the vertices. The stages work on global
 * arrays, and computeVertexNormals combines the face lists with the face normals, so both must be
 * in place before it runs. Some tests use the spring that startEngine sets up, others write small
 * inputs over the arrays.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/normals.h"
#include "harness/engine_harness.h"
#include "tests/support/stage_widths.h"

namespace mode13::test {
namespace {

class Normals : public AtEachStageWidth {
 protected:
  void SetUp() override {
    AtEachStageWidth::SetUp();
    startEngine();
  }
  // The tests overwrite global triangles, vertices and counts, so the engine is started again
  // before other tests use them.
  void TearDown() override { startEngine(); }
};

INSTANTIATE_TEST_SUITE_P(EachWidth, Normals, eachStageWidth, laneCountParamName);

TEST_P(Normals, EndRingsHaveThreeFacesAndTheOthersSix) {
  for (int v = 0; v < 2048; ++v) {
    // A ring is 32 consecutive vertices: 0 to 31 are ring 0, and 2016 to 2047 are ring 63.
    const int ring = v / 32;
    ASSERT_EQ(vertexFaces[v].slot[faceCountSlot], ring == 0 || ring == 63 ? 3 : 6) << v;
  }
  EXPECT_EQ(vertexFaces[0].slot[0], 0);
  EXPECT_EQ(vertexFaces[0].slot[1], 62);
  EXPECT_EQ(vertexFaces[0].slot[2], 63);
}

TEST_P(Normals, ATriangleNamingAVertexTwiceIsReferencedOnce) {
  triangleList[0] = {5, 5, 7};
  triangleList[1] = {7, 5, 5};
  triangleCount = 2;
  // The highest index named is 7, so eight vertices are needed.
  vertexCount = 8;
  buildVertexFaces();
  // Vertex 5 is named four times, but by two triangles.
  EXPECT_EQ(vertexFaces[5].slot[faceCountSlot], 2);
  EXPECT_EQ(vertexFaces[5].slot[0], 0);
  EXPECT_EQ(vertexFaces[5].slot[1], 1);
}

TEST_P(Normals, FaceNormalComponentsAreRoundedOnTheirOwnInTheProgramsMode) {
  // e1 = (1, 0, 0), e2 = (0, y, 0): the normal is (0, 0, y). Each case in every triangle of
  // a full register and a tail.
  struct Case {
    int mode;
    float y;
    int nz;
  };
  // Ties go to the even integer, 2.5 to 2 and 3.5 to 4; truncation moves both signs toward zero.
  const Case cases[] = {{FE_TONEAREST, 2.5f, 2},   {FE_TONEAREST, 3.5f, 4},
                        {FE_TONEAREST, -3.5f, -4}, {FE_TONEAREST, 3.4f, 3},
                        {FE_TOWARDZERO, 3.5f, 3},  {FE_TOWARDZERO, -3.9f, -3},
                        {FE_TOWARDZERO, 2.5f, 2}};
  for (const Case& c : cases) {
    const RoundingMode mode(c.mode);
    triangleCount = registerAndTail;
    for (int t = 0; t < registerAndTail; ++t) triangleList[t] = {0, 1, 2};
    rotatedVertices[0] = {10, 20, 30};
    rotatedVertices[1] = {11, 20, 30};
    rotatedVertices[2] = {10, 20 + c.y, 30};
    computeFaceNormals();
    for (int t = 0; t < registerAndTail; ++t) {
      EXPECT_EQ(faceNormals[t].nx, 0) << t;
      EXPECT_EQ(faceNormals[t].ny, 0) << t;
      EXPECT_EQ(faceNormals[t].nz, c.nz) << c.y << " mode " << c.mode << " triangle " << t;
    }
  }
}

TEST_P(Normals, AVertexNormalIsItsFacesMeanNormalised) {
  vertexCount = registerAndTail;
  // The last slot holds the count. The zeros before it are unused slots that also name face 0, so
  // reading them would pull the normal toward x.
  for (int v = 0; v < registerAndTail; ++v) vertexFaces[v] = {{0, 1, 2, 0, 0, 0, 3}};
  faceNormals[0] = {6, 0, 0};
  faceNormals[1] = {0, 6, 0};
  faceNormals[2] = {0, 0, 12};
  computeVertexNormals();
  // The faces sum to (6, 6, 12), which has the direction (1, 1, 2).
  const float third = static_cast<float>(1 / std::sqrt(6.0L));  // (1, 1, 2) / sqrt 6
  for (int v = 0; v < registerAndTail; ++v) {
    EXPECT_FLOAT_EQ(vertexNormals[v].x, third) << v;
    EXPECT_FLOAT_EQ(vertexNormals[v].y, third) << v;
    EXPECT_FLOAT_EQ(vertexNormals[v].z, 2 * third) << v;
  }
}

TEST_P(Normals, TheSpringsNormalsAreUnitVectorsPointingOutOfTheTube) {
  for (int v = 0; v < 2048; ++v) rotatedVertices[v] = modelVertices[v];  // unrotated
  computeFaceNormals();
  computeVertexNormals();
  // Vertices 0 and 2047 lie on the end rings, with three faces; 40 and 1000 lie on rings 1 and 31,
  // with six.
  for (int v : {0, 40, 1000, 2047}) {
    const SpringVertex& n = vertexNormals[v];
    EXPECT_NEAR(std::hypot(n.x, n.y, n.z), 1, 1e-6) << v;
  }
  // Vertex 0 is the outermost point of ring 0: its normal points away from the z axis.
  EXPECT_GT(vertexNormals[0].x, 0.9f);
}

}  // namespace
}  // namespace mode13::test
