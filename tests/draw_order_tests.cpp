// The drivers draw the triangles facing the eye first and skip others that the drawn
// depths hide: the pixels and depths must be those of drawing every triangle in list order.

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "engine/list_order_drawing.h"
#include "engine/occlusion.h"
#include "engine/rasterizer.h"
#include "engine/triangle_drivers.h"
#include "harness/engine_harness.h"
#include "tests/support/stage_widths.h"

namespace mode13::test {
namespace {

struct DrawnBuffers {
  std::vector<std::uint8_t> pixels;
  std::vector<std::int32_t> depths;
  bool operator==(const DrawnBuffers&) const = default;
};

DrawnBuffers drawnBy(void (*draw)(std::int32_t), std::int32_t count) {
  clearDepthBuffer();
  clearFrameBuffer();
  draw(count);
  return {{frameBuffer, frameBuffer + pc::frameBytes}, {depthBuffer, depthBuffer + pc::frameBytes}};
}

struct Program {
  const char* name;
  std::span<const NamedStage> frame;
  int roundingMode;
  void (*driver)(std::int32_t);
  void (*inListOrder)(std::int32_t);
};

const Program programs[] = {
    {"springlit", springlitFrame, FE_TONEAREST, drawLitTriangles, drawLitTrianglesInListOrder},
    {"springnormal", springnormalFrame, FE_TOWARDZERO, drawNormalShadedTriangles,
     drawNormalShadedTrianglesInListOrder},
};

// A frame's stages up to the clears: the drawing is the test's.
std::span<const NamedStage> beforeDrawing(const Program& program) {
  return program.frame.first(program.frame.size() - 6);
}

// The motion repeats every 1024 frames.
constexpr int framesInPeriod = 1024;

class DrawOrder : public AtEachStageWidth {};

INSTANTIATE_TEST_SUITE_P(EachWidth, DrawOrder, eachStageWidth, laneCountParamName);

TEST_P(DrawOrder, EveryFrameOfBothProgramsMatchesListOrderInPixelsAndDepths) {
  for (const Program& program : programs) {
    const RoundingMode mode(program.roundingMode);
    startEngine();
    for (int frame = 0; frame < framesInPeriod; ++frame) {
      runFrame(beforeDrawing(program));
      const DrawnBuffers expected = drawnBy(program.inListOrder, triangleCount);
      ASSERT_TRUE(drawnBy(program.driver, triangleCount) == expected)
          << program.name << " frame " << frame;
    }
  }
}

// Hand-made triangles: the vertices, the shades and the list are set by each test.
class HandMadeTriangles : public ::testing::Test {
 protected:
  void SetUp() override {
    useEngineBuffers();
    buildReciprocalTable();
  }
  void TearDown() override { useEngineBuffers(); }

  void addTriangle(SpringVertex a, SpringVertex b, SpringVertex c, float shade) {
    const std::int32_t first = vertexCount;
    for (const SpringVertex& p : {a, b, c}) {
      rotatedVertices[vertexCount] = p;
      vertexShades[vertexCount++] = shade;
    }
    triangleList[triangleCount++] = {first, first + 1, first + 2};
  }
  void expectListOrder() {
    const DrawnBuffers expected = drawnBy(drawLitTrianglesInListOrder, triangleCount);
    EXPECT_TRUE(drawnBy(drawLitTriangles, triangleCount) == expected);
  }
};

// One winding and the other, over the same rows and columns.
constexpr SpringVertex p0{50, 20, 0}, p1{90, 20, 0}, p2{70, 60, 0};

SpringVertex at(SpringVertex p, float depth) { return {p.x, p.y, depth}; }

TEST_F(HandMadeTriangles, AtEqualDepthTheEarlierTriangleKeepsItsPixelsWhicheverIsDrawnFirst) {
  vertexCount = triangleCount = 0;
  addTriangle(at(p0, 300), at(p1, 300), at(p2, 300), 10);  // facing away: drawn second
  addTriangle(at(p0, 300), at(p2, 300), at(p1, 300), 40);  // facing the eye: drawn first
  ASSERT_FALSE(facesTheEye(placeCorner({p0.x, p0.y, 300, 0}), placeCorner({p1.x, p1.y, 300, 0}),
                           placeCorner({p2.x, p2.y, 300, 0})));
  expectListOrder();
  clearDepthBuffer();
  clearFrameBuffer();
  drawLitTriangles(triangleCount);
  EXPECT_EQ(frameBuffer[40 * 320 + 70], 10);
}

TEST_F(HandMadeTriangles, OnlyATriangleWhollyBehindNearerDepthsIsSkipped) {
  struct Case {
    const char* what;
    float coverDepth, behindDepth;
    float coverTop;  // below 20, the cover hides all of the triangle behind it
    bool skipped;
  };
  const Case cases[] = {
      {"far behind, fully covered", 300, 400, 10, true},
      {"a hair behind", 300, 300.1f, 10, false},
      {"in front", 400, 300, 10, false},
      {"covered but for a strip", 300, 400, 30, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vertexCount = triangleCount = 0;
    // The cover faces the eye and reaches past the rectangle around the triangle behind,
    // which faces away.
    addTriangle(at({20, c.coverTop, 0}, c.coverDepth), at({70, 140, 0}, c.coverDepth),
                at({120, c.coverTop, 0}, c.coverDepth), 20);
    addTriangle(at(p0, c.behindDepth), at(p1, c.behindDepth), at(p2, c.behindDepth), 50);
    expectListOrder();
    clearDepthBuffer();
    drawLitTriangles(1);
    const SpringVertex behind[] = {at(p0, c.behindDepth), at(p1, c.behindDepth),
                                   at(p2, c.behindDepth)};
    const auto placed = [](SpringVertex p) { return placeCorner({p.x, p.y, p.z, 50}); };
    EXPECT_EQ(hiddenByDrawnDepths(placed(behind[0]), placed(behind[1]), placed(behind[2])),
              c.skipped);
  }
}

TEST(Occlusion, OnlyTrianglesFullyBehindNearerDepthsAreHidden) {
  useEngineBuffers();
  const RoundingMode mode(FE_TONEAREST);
  struct Case {
    const char* what;
    ShadeVertex a, b, c;
    std::int32_t drawnDepth;  // everywhere on the screen
    bool hidden;
  };
  const std::int32_t near = 100 << 16;
  const Case cases[] = {
      {"small and far behind", {50, 20, 300, 0}, {60, 20, 300, 0}, {55, 30, 300, 0}, near, true},
      {"as near as the drawn depths", {50, 20, 100, 0}, {60, 20, 100, 0}, {55, 30, 100, 0}, near,
       false},
      {"nothing drawn yet", {50, 20, 300, 0}, {60, 20, 300, 0}, {55, 30, 300, 0}, clearedDepth,
       false},
      {"taller than the proven extent", {50, 20, 300, 0}, {60, 20, 300, 0}, {55, 90, 300, 0},
       near, false},
      {"behind the eye", {50, 20, 0.5f, 0}, {60, 20, 300, 0}, {55, 30, 300, 0}, near, false},
      {"a corner's row at NaN", {50, 20, 300, 0}, {60, 20, 300, 0},
       {55, __builtin_nanf(""), 300, 0}, near, false},
      // Its depths would all be 0x80000000, nearer than anything drawn.
      {"a corner's depth at NaN", {50, 20, 300, 0}, {60, 20, __builtin_nanf(""), 0},
       {55, 30, 300, 0}, near, false},
      {"wholly above the window", {50, 0, 300, 0}, {60, 0, 300, 0}, {55, 5, 300, 0}, clearedDepth,
       true},
  };
  for (const Case& c : cases) {
    std::fill(depthBuffer, depthBuffer + pc::frameBytes, c.drawnDepth);
    summariseDrawnDepths();
    EXPECT_EQ(hiddenByDrawnDepths(placeCorner(c.a), placeCorner(c.b), placeCorner(c.c)), c.hidden)
        << c.what;
  }
  // One farther pixel where the triangle reaches, at its right end, is enough to draw it.
  std::fill(depthBuffer, depthBuffer + pc::frameBytes, near);
  depthBuffer[25 * pc::screenColumns + 58] = clearedDepth;
  summariseDrawnDepths();
  EXPECT_FALSE(hiddenByDrawnDepths(placeCorner({50, 20, 300, 0}), placeCorner({60, 20, 300, 0}),
                                   placeCorner({55, 30, 300, 0})));
}

// What the hidden test rests on, checked directly: drawn alone, as the second pass would
// draw it, no triangle of either program over a whole period of the motion gives a pixel
// outside its reach or a depth nearer than its reach allows.
TEST(Occlusion, EveryTriangleOfAPeriodDrawsWithinItsReach) {
  for (const Program& program : programs) {
    const RoundingMode mode(program.roundingMode);
    startEngine();
    std::vector<PlacedCorner> corners(vertexCount);
    for (int frame = 0; frame < framesInPeriod; ++frame) {
      runFrame(beforeDrawing(program));
      for (std::int32_t v = 0; v < vertexCount; ++v) {
        const SpringVertex& p = rotatedVertices[v];
        corners[v] = placeCorner({p.x, p.y, p.z, 0});
      }
      clearDepthBuffer();
      for (std::int32_t t = 0; t < triangleCount; ++t) {
        const auto where = [&] {
          return std::string(program.name) + " frame " + std::to_string(frame) + " triangle " +
                 std::to_string(t);
        };
        const TriangleIndices& tri = triangleList[t];
        const PlacedCorner &a = corners[tri.i0], &b = corners[tri.i1], &c = corners[tri.i2];
        TriangleReach reach;
        // Every triangle of the spring is small and in front of the eye.
        ASSERT_TRUE(triangleReach(a, b, c, reach)) << where();
        drawPlacedTriangle(a, b, c, static_cast<std::uint16_t>(t),
                           PixelRule::nearerOrEarlierInList);
        // The reach checked and cleared again: whatever is left once the frame's triangles
        // are done was drawn outside one's reach.
        const std::int32_t top = std::max(reach.top, clipTop);
        const std::int32_t bottom = std::min(reach.bottom, clipBottom);
        const std::int32_t left = std::max(reach.left, clipLeft);
        const std::int32_t right = std::min(reach.right, clipRight);
        for (std::int32_t row = top; row <= bottom; ++row)
          for (std::int32_t column = left; column <= right; ++column) {
            std::int32_t& depth = depthBuffer[row * pc::screenColumns + column];
            ASSERT_GE(depth, reach.nearestDepth) << where() << " at " << column << "," << row;
            depth = clearedDepth;
          }
      }
      ASSERT_EQ(std::count(depthBuffer, depthBuffer + pc::frameBytes, clearedDepth), pc::frameBytes)
          << program.name << " frame " << frame << ": a triangle drew outside its reach";
    }
  }
}

}  // namespace
}  // namespace mode13::test
