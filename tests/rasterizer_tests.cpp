#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "engine/engine_state.h"
#include "engine/raster_positions.h"
#include "engine/rasterizer.h"
#include "engine/reciprocals.h"
#include "harness/engine_harness.h"

namespace mode13::test {
namespace {

constexpr std::int32_t farthest = 0x7FFFFFFF;
constexpr int guardBytes = pc::frameBytes;

// Frame and depths with a frame's worth of guard on either side, so that a write outside
// the frame shows too.
struct GuardedBuffers {
  std::vector<std::uint8_t> frame = std::vector<std::uint8_t>(3 * pc::frameBytes);
  std::vector<std::int32_t> depths = std::vector<std::int32_t>(3 * pc::frameBytes);

  void clear(std::uint8_t background) {
    std::fill(frame.begin(), frame.end(), background);
    std::fill(depths.begin(), depths.end(), farthest);
  }
  std::uint8_t* framePixels() { return frame.data() + guardBytes; }
  std::int32_t* depthPixels() { return depths.data() + guardBytes; }
};

class Rasterizer : public ::testing::Test {
 protected:
  void SetUp() override {
    useEngineBuffers();
    buffers.clear(0);
    frameBuffer = buffers.framePixels();
    depthBuffer = buffers.depthPixels();
    buildReciprocalTable();
  }
  void TearDown() override { useEngineBuffers(); }

  // Rebuilds the reciprocals for a test that runs in another mode.
  void inMode(int mode) {
    rounding.emplace(mode);
    buildReciprocalTable();
  }

  std::uint8_t pixel(int x, int y) { return frameBuffer[y * pc::screenColumns + x]; }
  std::int32_t depth(int x, int y) { return depthBuffer[y * pc::screenColumns + x]; }
  bool drawn(int x, int y) { return depth(x, y) != farthest; }

  std::vector<int> drawnRows() {
    std::vector<int> rows;
    for (int y = 0; y < pc::screenRows; ++y)
      for (int x = 0; x < pc::screenColumns; ++x)
        if (drawn(x, y)) {
          rows.push_back(y);
          break;
        }
    return rows;
  }
  std::vector<int> drawnColumns(int y) {
    std::vector<int> columns;
    for (int x = 0; x < pc::screenColumns; ++x)
      if (drawn(x, y)) columns.push_back(x);
    return columns;
  }

  GuardedBuffers buffers;
  std::optional<RoundingMode> rounding;
};

std::vector<int> range(int first, int last) {
  std::vector<int> values;
  for (int v = first; v <= last; ++v) values.push_back(v);
  return values;
}

TEST_F(Rasterizer, CornerRowsFollowTheRoundingMode) {
  struct Case {
    int mode;
    float y;
    int row;
  };
  const Case cases[] = {
      {FE_TONEAREST, 12.0f, 12},  {FE_TONEAREST, 13.0f, 14},   {FE_TONEAREST, 12.3f, 13},
      {FE_TONEAREST, 12.5f, 13},  {FE_TONEAREST, 12.7f, 13},   {FE_TONEAREST, 12.49f, 13},
      {FE_TOWARDZERO, 12.0f, 12}, {FE_TOWARDZERO, 12.49f, 12}, {FE_TOWARDZERO, 12.5f, 13},
      {FE_TOWARDZERO, 13.0f, 13}, {FE_TOWARDZERO, 12.7f, 13},
  };
  for (const Case& c : cases) {
    SetUp();
    inMode(c.mode);
    // A flat top on the row under test, its bottom corner far below.
    drawShadedTriangle({100, c.y, 10, 5}, {140, c.y, 10, 5}, {120, 60, 10, 5});
    const std::vector<int> rows = drawnRows();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front(), c.row)
        << "y " << c.y << (c.mode == FE_TONEAREST ? " nearest" : " toward zero");
    rounding.reset();
  }
}

// Rows 0 and 1 lie outside any drawing window, so the row is asked of the rasterizer's own
// placement: y + 0.5 below 2^-30 is exact only in extended precision, which rounds it to
// nearest up to 1 from 2^-64 on (2^-65 is a tie, to the even 0.5).
TEST(CornerRow, OfATinyYIsTheExtendedSumRounded) {
  struct Case {
    int mode;
    float y;
    std::int32_t row;
  };
  const Case cases[] = {
      {FE_TONEAREST, 0x1p-31f, 1},  {FE_TONEAREST, 0x1p-60f, 1},  {FE_TONEAREST, 0x1p-64f, 1},
      {FE_TONEAREST, 0x1p-65f, 0},  {FE_TONEAREST, 0x1p-149f, 0}, {FE_TONEAREST, -0x1p-60f, 0},
      {FE_TONEAREST, -0.0f, 0},     {FE_TOWARDZERO, 0x1p-60f, 0}, {FE_TOWARDZERO, -0x1p-60f, 0},
      {FE_TOWARDZERO, 0x1p-31f, 0},
  };
  for (const Case& c : cases) {
    const RoundingMode mode(c.mode);
    EXPECT_EQ(cornerRow(c.y), c.row)
        << c.y << (c.mode == FE_TONEAREST ? " nearest" : " toward zero");
  }
}

TEST_F(Rasterizer, ThreeCornersOnOneRowDrawOneRowBetweenTheFirstTwo) {
  drawShadedTriangle({20, 50, 100, 10}, {40, 50, 120, 30}, {200, 50, 1, 60});
  EXPECT_EQ(drawnRows(), std::vector<int>{50});
  EXPECT_EQ(drawnColumns(50), range(20, 40));
  EXPECT_EQ(depth(20, 50), 100 * 65536);
  EXPECT_EQ(depth(40, 50), 120 * 65536);
  EXPECT_EQ(pixel(20, 50), 10);
  EXPECT_EQ(pixel(30, 50), 20);
  EXPECT_EQ(pixel(40, 50), 30);
}

TEST_F(Rasterizer, CornersOnEqualRowsAreOrderedByTheThreeExchanges) {
  // Rows 25, 25, 23: the third corner is the top, the second the middle and the first the
  // bottom. All three on column 50, so the left end is always B, the edge from the top to
  // the bottom corner: it reaches the first corner's depth and shade, not the second's.
  drawShadedTriangle({50, 24.75f, 300, 30}, {50, 24.75f, 100, 10}, {50, 22.75f, 200, 20});
  EXPECT_EQ(drawnRows(), range(23, 25));
  EXPECT_EQ(depth(50, 23), 200 * 65536);
  EXPECT_EQ(depth(50, 24), 250 * 65536);
  EXPECT_EQ(pixel(50, 24), 25);
  EXPECT_EQ(depth(50, 25), 300 * 65536);
  EXPECT_EQ(pixel(50, 25), 30);
}

TEST_F(Rasterizer, FlatTopsAndFlatBottomsKeepTheirFirstAndLastRows) {
  drawShadedTriangle({50, 20, 10, 5}, {90, 20, 10, 5}, {70, 60, 10, 5});
  EXPECT_EQ(drawnRows(), range(20, 60));
  EXPECT_EQ(drawnColumns(20), range(50, 90));
  EXPECT_EQ(drawnColumns(60), std::vector<int>{70});

  SetUp();
  drawShadedTriangle({70, 20, 10, 5}, {50, 60, 10, 5}, {90, 60, 10, 5});
  EXPECT_EQ(drawnRows(), range(20, 60));
  EXPECT_EQ(drawnColumns(20), std::vector<int>{70});
  EXPECT_EQ(drawnColumns(60), range(50, 90));
}

TEST_F(Rasterizer, ASpanOnOneColumnTakesTheLeftEndWhichIsBWhenEqual) {
  // On one row, A starts at the first corner and B at the second: with equal x the
  // pixel gets the second corner's depth and shade.
  drawShadedTriangle({50, 30, 100, 10}, {50, 30, 200, 20}, {50, 30, 300, 30});
  EXPECT_EQ(drawnColumns(30), std::vector<int>{50});
  EXPECT_EQ(depth(50, 30), 200 * 65536);
  EXPECT_EQ(pixel(50, 30), 20);
}

TEST_F(Rasterizer, AClippedSpanKeepsTheValuesItWouldHaveHadUnclipped) {
  // Depth rises by 1.0 and the shade by 0.125 per column from column 5 to column 320.
  drawShadedTriangle({5, 50, 100, 0}, {320, 50, 415, 39.375f}, {5, 50, 100, 0});
  EXPECT_EQ(drawnColumns(50), range(10, 310));
  for (int x = 10; x <= 310; ++x) {
    EXPECT_EQ(depth(x, 50), (100 + x - 5) * 65536) << x;
    EXPECT_EQ(pixel(x, 50), (32 * (x - 5)) >> 8) << x;
  }
}

TEST_F(Rasterizer, RowsOutsideTheWindowAreNotDrawn) {
  drawShadedTriangle({100, 0, 10, 5}, {20, 199, 10, 5}, {200, 199, 10, 5});
  EXPECT_EQ(drawnRows(), range(10, 190));

  SetUp();
  drawShadedTriangle({100, 190, 10, 5}, {20, 230, 10, 5}, {200, 230, 10, 5});
  EXPECT_EQ(drawnRows(), std::vector<int>{190});

  SetUp();
  drawShadedTriangle({100, -40, 10, 5}, {20, 8.7f, 10, 5}, {200, 8.7f, 10, 5});  // bottom row 9
  EXPECT_EQ(drawnRows(), std::vector<int>{});
}

TEST_F(Rasterizer, RowsSkippedAboveTheWindowWalkTheEdgesAsIfDrawn) {
  // Depth and shade steps that are short binary fractions add up exactly (x is integer
  // work anyway), so skipping k rows at once must give the pixels that walking them row
  // by row gives. Each y lies a quarter row above the row it rounds to.
  struct Corners {
    ShadeVertex first, second, third;
  };
  const Corners cases[] = {
      // rows -22, 42, 106: the middle corner below the window's top
      {{100, -22.25f, 100, 2}, {40, 41.75f, 164, 34}, {180, 105.75f, 228, 66}},
      // rows -26, 6, 102: the whole first section above the window
      {{100, -26.25f, 100, 2}, {40, 5.75f, 132, 18}, {180, 101.75f, 228, 66}},
      // rows -22, 10, 106: the first section ends on the row above the window
      {{100, -22.25f, 100, 2}, {40, 9.75f, 132, 18}, {180, 105.75f, 228, 66}},
      // rows -22, -22, 106: a flat top above the window
      {{20, -22.25f, 100, 2}, {300, -22.25f, 164, 34}, {160, 105.75f, 228, 66}},
  };
  for (const Corners& c : cases) {
    SetUp();
    clipTop = -100;  // the rows above the frame land in the guard
    drawShadedTriangle(c.first, c.second, c.third);
    std::vector<std::uint8_t> walkedFrame(frameBuffer, frameBuffer + pc::frameBytes);
    std::vector<std::int32_t> walkedDepths(depthBuffer, depthBuffer + pc::frameBytes);
    SetUp();
    drawShadedTriangle(c.first, c.second, c.third);
    ASSERT_TRUE(drawn(100, 10));
    for (int i = 10 * pc::screenColumns; i < pc::frameBytes; ++i) {
      ASSERT_EQ(frameBuffer[i], walkedFrame[i]) << "pixel " << i << ", middle y " << c.second.y;
      ASSERT_EQ(depthBuffer[i], walkedDepths[i]) << "pixel " << i << ", middle y " << c.second.y;
    }
  }
}

TEST_F(Rasterizer, EqualDepthKeepsTheEarlierTriangle) {
  drawShadedTriangle({50, 20, 300, 10}, {90, 20, 300, 10}, {70, 60, 300, 10});
  drawShadedTriangle({50, 20, 300, 40}, {90, 20, 300, 40}, {70, 60, 300, 40});
  EXPECT_EQ(pixel(70, 30), 10);
  drawShadedTriangle({50, 20, 299, 40}, {90, 20, 299, 40}, {70, 60, 299, 40});
  EXPECT_EQ(pixel(70, 30), 40);
}

TEST_F(Rasterizer, ThePaletteIndexIsTheIntegerPartOfTheShade) {
  drawShadedTriangle({30, 30, 10, 63.99f}, {40, 30, 10, 63.99f}, {30, 30, 10, 0});
  drawShadedTriangle({30, 40, 10, 0.4f}, {40, 40, 10, 0.4f}, {30, 40, 10, 0});
  EXPECT_EQ(pixel(35, 30), 63);
  EXPECT_EQ(pixel(35, 40), 0);
}

TEST_F(Rasterizer, ARoundedShadeStepCanOvershootAFarEndOfZero) {
  // From shade 1 to 0 over 6 columns: -256 / 6 per pixel rounds to -43 to nearest, which
  // ends the span at -2 (index 255), and to -42 toward zero, which ends it at 4.
  drawShadedTriangle({20, 50, 10, 1}, {26, 50, 10, 0}, {20, 50, 10, 1});
  EXPECT_EQ(pixel(20, 50), 1);
  EXPECT_EQ(pixel(26, 50), 255);

  SetUp();
  inMode(FE_TOWARDZERO);
  drawShadedTriangle({20, 50, 10, 1}, {26, 50, 10, 0}, {20, 50, 10, 1});
  EXPECT_EQ(pixel(26, 50), 0);
}

// Draws the triangles of corners (three each) on two backgrounds and checks that nothing
// is written outside the window and that a pixel's depth and colour are written together.
void expectWritesOnlyInsideTheWindow(GuardedBuffers& buffers,
                                     const std::vector<ShadeVertex>& corners) {
  std::vector<std::uint8_t> frames[2];
  for (int run = 0; run < 2; ++run) {
    buffers.clear(run == 0 ? 0x00 : 0xFF);
    for (std::size_t i = 0; i + 2 < corners.size(); i += 3)
      drawShadedTriangle(corners[i], corners[i + 1], corners[i + 2]);
    frames[run] = buffers.frame;
  }
  for (int i = 0; i < 3 * pc::frameBytes; ++i) {
    const int offset = i - guardBytes;
    const int x = offset % pc::screenColumns, y = offset / pc::screenColumns;
    const bool inside =
        offset >= 0 && offset < pc::frameBytes && x >= 10 && x <= 310 && y >= 10 && y <= 190;
    const bool colourWritten = frames[0][i] != 0x00 || frames[1][i] != 0xFF;
    const bool depthWritten = buffers.depths[i] != farthest;
    ASSERT_EQ(colourWritten, depthWritten) << "offset " << offset;
    if (!inside) {
      ASSERT_FALSE(depthWritten) << "offset " << offset;
    }
  }
}

// Corners anywhere a signed 16.16 value allows.
TEST_F(Rasterizer, RandomTrianglesWriteOnlyInsideTheWindowAndBothBuffersTogether) {
  std::mt19937 random(20261221);
  auto coordinate = [&](float range) {
    return std::uniform_real_distribution<float>(-range, range)(random);
  };
  auto corner = [&]() -> ShadeVertex {
    // Mostly near the screen, sometimes anywhere in the 16.16 range.
    const float reach = random() % 4 == 0 ? 32767.0f : 400.0f;
    return {coordinate(reach) + 160, coordinate(reach) + 100, coordinate(reach), coordinate(reach)};
  };
  for (int batch = 0; batch < 20; ++batch) {
    std::vector<ShadeVertex> corners;
    for (int i = 0; i < 3 * 150; ++i) corners.push_back(corner());
    expectWritesOnlyInsideTheWindow(buffers, corners);
  }
}

// Corners far outside the design, NaNs and infinities among them, next to ordinary ones:
// still nothing outside the window (and, in the sanitizer build, no overflow on the way).
TEST_F(Rasterizer, CornersAtNaNOrFarBeyondTheScreenWriteOnlyInsideTheWindow) {
  const float values[] = {__builtin_nanf(""), __builtin_inff(), -__builtin_inff(), 3e9f, -3e9f,
                          0.0f, 5.0f, -0.7f, 50.0f};
  std::vector<ShadeVertex> corners;
  for (const float a : values)
    for (const float b : values)
      for (const float c : values) {
        for (const ShadeVertex& corner : {ShadeVertex{50, a, 300, 10}, ShadeVertex{60, b, 300, 20},
                                          ShadeVertex{55, c, 300, 30}})
          corners.push_back(corner);
        for (const ShadeVertex& corner : {ShadeVertex{a, 20, b, 10}, ShadeVertex{60, 30, 300, c},
                                          ShadeVertex{c, 40, a, 30}})
          corners.push_back(corner);
      }
  for (const int mode : {FE_TONEAREST, FE_TOWARDZERO}) {
    const RoundingMode inThatMode(mode);
    buildReciprocalTable();
    expectWritesOnlyInsideTheWindow(buffers, corners);
  }
}

}  // namespace
}  // namespace mode13::test
