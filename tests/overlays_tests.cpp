/*
 * Checks the two overlays drawn over a finished frame: the frame counter's readout and the light
 * markers. The fixture points the engine's global frame and depth buffers into the middle of
 * larger vectors, so the tests can count changed pixels over the frame and its guards together.
 * Expected digits come from a table written here rather than from the engine's own glyphs, which
 * are checked against it too.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/frame_loop.h"
#include "engine/overlays.h"
#include "harness/engine_harness.h"

namespace mode13::test {
namespace {

// Neither ink (64) nor background (0), so a readout pixel that was drawn can be told from one that
// was not.
constexpr std::uint8_t untouched = 0xAA;

// The readout's digits as a user must see them, one hex digit a row from the top, the
// leftmost pixel its highest bit: a set bit is ink (palette index 64), a clear one the
// background (0). 0x69996 is 0: .XX. X..X X..X X..X .XX.
constexpr std::uint32_t digitBits[10] = {0x69996, 0x26222, 0x6924F, 0xE161E, 0x35F11,
                                         0xF8E1E, 0x68E96, 0xE2222, 0x69696, 0x69712};

// The top row is the highest of five nibbles. For digit 1, 0x26222, row 1 is the nibble 6, so
// columns 1 and 2 are ink.
std::uint8_t pictureColour(int digit, int row, int column) {
  return (digitBits[digit] >> (4 * (4 - row) + 3 - column) & 1) ? 64 : 0;
}

class Overlays : public ::testing::Test {
 protected:
  void SetUp() override {
    useEngineBuffers();
    // A frame's worth of guard on either side shows a write or a drawn read outside it.
    frame.assign(3 * pc::frameBytes, untouched);
    // The largest depth, in the guards as well, so a marker that strays outside the frame passes
    // the depth test and shows.
    depths.assign(3 * pc::frameBytes, 0x7FFFFFFF);
    frameBuffer = frame.data() + pc::frameBytes;
    depthBuffer = depths.data() + pc::frameBytes;
  }
  // The global pointers lead into this fixture's vectors, so they are set back before the vectors
  // are destroyed.
  void TearDown() override { useEngineBuffers(); }

  std::uint8_t pixel(int x, int y) { return frameBuffer[y * pc::screenColumns + x]; }

  // The digit each cell shows, '?' for none.
  std::string readout() {
    // A cell must match all 20 pixels, background included. The ten patterns differ, so at most
    // one digit fits.
    std::string shown;
    for (int cell = 0; cell < 20; ++cell) {
      char digit = '?';
      for (int d = 0; d < 10; ++d) {
        bool same = true;
        for (int row = 0; row < 5; ++row)
          for (int column = 0; column < 4; ++column)
            same &= pixel(cell * 5 + column, row) == pictureColour(d, row, column);
        if (same) digit = static_cast<char>('0' + d);
      }
      shown += digit;
    }
    return shown;
  }

  std::vector<std::uint8_t> frame;
  std::vector<std::int32_t> depths;
};

TEST_F(Overlays, TheReadoutShowsTheCountWithLeadingZerosInOpaqueCells) {
  struct Case {
    std::uint32_t count;
    const char* shown;
  };
  const Case cases[] = {{0, "00000000000000000000"},
                        {42, "00000000000000000042"},
                        {70, "00000000000000000070"},
                        {1234567890, "00000000001234567890"}};
  for (const Case& c : cases) {
    // Refills the buffers, so that neither the digits nor the pixel count of the previous case
    // carries over.
    SetUp();
    std::uint8_t digits[10];
    storePackedDecimal(c.count, digits);
    drawFrameRate(digits);
    EXPECT_EQ(readout(), c.shown);
    // Column 5k + 4 after each cell, column 99 and row 5 keep what was there.
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 100; ++x) {
        const bool inCell = y < 5 && x % 5 != 4;
        if (!inCell) {
          ASSERT_EQ(pixel(x, y), untouched) << x << "," << y;
        }
      }
    // Twenty cells of 4 by 5 pixels are the only bytes changed in all three frames.
    ASSERT_EQ(std::count(frame.begin(), frame.end(), untouched), frame.size() - 20 * 20);
  }
}

TEST_F(Overlays, NibblesAboveNineDrawEmptyCells) {
  // The first byte holds the two lowest digits, which are drawn in the last two cells, from x =
  // 90.
  const std::uint8_t digits[10] = {0xAB, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  drawFrameRate(digits);
  for (int y = 0; y < 5; ++y)
    for (int x = 90; x < 99; ++x)
      if (x % 5 != 4) {
        // Background rather than the untouched value: the cell is still painted, just without ink.
        EXPECT_EQ(pixel(x, y), 0) << x << "," << y;
      }
}

TEST_F(Overlays, TheGlyphsAreInkOnBackground) {
  for (int digit = 0; digit < 10; ++digit)
    for (int row = 0; row < 5; ++row)
      for (int column = 0; column < 4; ++column)
        EXPECT_EQ(digitGlyphs[digit].rows[row][column], pictureColour(digit, row, column))
            << digit << " row " << row << " column " << column;
}

TEST_F(Overlays, TheMarkerShowsOnlyWhereItIsStrictlyNearer) {
  // Depths are stored in 16.16 fixed point, so this is a depth of 500.
  depthBuffer[50 * 320 + 100] = 500 * 65536;
  const SpringVertex behind{100, 50, 501}, level{100, 50, 500}, inFront{100, 50, 499.9f};
  drawLightMarker(1, &behind);
  drawLightMarker(1, &level);
  EXPECT_EQ(pixel(100, 50), untouched);
  drawLightMarker(1, &inFront);
  EXPECT_EQ(pixel(100, 50), markerColour);
  EXPECT_EQ(depthBuffer[50 * 320 + 100], 500 * 65536);  // only read
  // 30000 * 65536 still fits in 32 bits and is below the cleared depth, so even a far marker
  // shows.
  const SpringVertex overNothing{120, 60, 30000};
  drawLightMarker(1, &overNothing);
  EXPECT_EQ(pixel(120, 60), markerColour);
}

TEST_F(Overlays, MarkersOutsideTheFrameAreSkipped) {
  // Rows 200 and -1 would land in the guards just after and before the frame. A row of 1e9 fits in
  // 32 bits, but its product with 320 does not.
  const SpringVertex points[] = {{0, 200, 1},  {319, 200, 1}, {0, -1, 1},
                                 {319, -1, 1}, {5, -1e9f, 1}, {5, 1e9f, 1}};
  drawLightMarker(6, points);
  EXPECT_EQ(std::count(frame.begin(), frame.end(), untouched), frame.size());
}

TEST_F(Overlays, TheMarkersPositionFollowsTheRoundingMode) {
  const SpringVertex point{100.7f, 12.7f, 1};
  {
    // The braces end this mode before the next one is set. 100.7 and 12.7 round to 101 and 13
    // here, and are cut to 100 and 12 below.
    const RoundingMode mode(FE_TONEAREST);
    drawLightMarker(1, &point);
    EXPECT_EQ(pixel(101, 13), markerColour);
  }
  const RoundingMode mode(FE_TOWARDZERO);
  drawLightMarker(1, &point);
  EXPECT_EQ(pixel(100, 12), markerColour);
  // One pixel from each draw, with nothing else marked in the frame or its guards.
  EXPECT_EQ(std::count(frame.begin(), frame.end(), markerColour), 2);
}

}  // namespace
}  // namespace mode13::test
