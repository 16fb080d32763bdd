#include "platform/hosts/terminal_half_blocks.h"

#include <gtest/gtest.h>

#include "platform/hosts/terminal_cell_painter.h"

namespace pc {
namespace {

struct FitCase {
  int columns, rows;
  HalfBlockLayout expected;
};
void PrintTo(const FitCase& c, std::ostream* out) { *out << c.columns << 'x' << c.rows; }

class FitHalfBlocks : public testing::TestWithParam<FitCase> {};

TEST_P(FitHalfBlocks, FillsOneSideAt4To3AndCentres) {
  const FitCase& c = GetParam();
  EXPECT_EQ(fitHalfBlocks(c.columns, c.rows), c.expected) << c.columns << 'x' << c.rows;
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, FitHalfBlocks,
    testing::Values(FitCase{80, 24, {8, 0, 64, 24}},      // rows limit: 64 x 48 pixels
                    FitCase{80, 30, {0, 0, 80, 30}},      // exactly 4:3
                    FitCase{100, 40, {0, 1, 100, 38}},    // columns limit
                    FitCase{320, 100, {26, 0, 267, 100}},  // larger than the screen
                    FitCase{1, 1, {0, 0, 1, 1}}));

// A 320x200 picture: colour 1 in the top half, 2 in the bottom half, with a column of
// colour 3 at x = 0.
ScreenImage halvesPicture() {
  ScreenImage screen;
  screen.width = 320;
  screen.height = 200;
  screen.pixels.assign(320 * 200, 1);
  std::fill(screen.pixels.begin() + 320 * 100, screen.pixels.end(), 2);
  for (int y = 0; y < 200; ++y) screen.pixels[y * 320] = 3;
  screen.palette[1] = {200, 0, 0};
  screen.palette[2] = {0, 0, 100};
  screen.palette[3] = {0, 255, 0};
  return screen;
}

TerminalColour rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return terminalColour({r, g, b}, ColourDepth::trueColour);
}

TEST(SampleHalfBlocks, ReducingAveragesTheCoveredPixels) {
  // 2 cells, 4 pixels high: each pixel covers 160x50 screen pixels.
  const auto cells = sampleHalfBlocks(halvesPicture(), {0, 0, 2, 2}, ColourDepth::trueColour);
  ASSERT_EQ(cells.size(), 4u);
  // Left pixels: 1 of 160 columns is green.
  const auto leftTop = rgb(199, 2, 0);  // (200*159 + 80)/160, (255 + 80)/160
  EXPECT_EQ(cells[0], (HalfBlockCell{leftTop, leftTop}));
  EXPECT_EQ(cells[1], (HalfBlockCell{rgb(200, 0, 0), rgb(200, 0, 0)}));
  EXPECT_EQ(cells[2], (HalfBlockCell{rgb(0, 2, 99), rgb(0, 2, 99)}));
  EXPECT_EQ(cells[3], (HalfBlockCell{rgb(0, 0, 100), rgb(0, 0, 100)}));
}

TEST(SampleHalfBlocks, EnlargingTakesTheNearestPixel) {
  const auto cells = sampleHalfBlocks(halvesPicture(), {0, 0, 640, 200}, ColourDepth::trueColour);
  ASSERT_EQ(cells.size(), 640u * 200u);
  EXPECT_EQ(cells[0].upper, rgb(0, 255, 0));  // screen x 0
  EXPECT_EQ(cells[1].upper, rgb(0, 255, 0));  // still screen x 0
  EXPECT_EQ(cells[2].upper, rgb(200, 0, 0));
  // Screen rows 99 and 100 meet in cell row 99: pixel rows 198 and 199.
  EXPECT_EQ(cells[99 * 640 + 5], (HalfBlockCell{rgb(200, 0, 0), rgb(200, 0, 0)}));
  EXPECT_EQ(cells[100 * 640 + 5], (HalfBlockCell{rgb(0, 0, 100), rgb(0, 0, 100)}));
}

TEST(SampleHalfBlocks, CellsHoldPaletteIndicesIn256Colours) {
  const auto cells = sampleHalfBlocks(halvesPicture(), {0, 0, 2, 2}, ColourDepth::palette256);
  EXPECT_EQ(cells[3].lower, terminalColour({0, 0, 100}, ColourDepth::palette256));
}

const char* block = "\xE2\x96\x80";

TEST(PaintChangedCells, FirstPaintDrawsAllThenOnlyWhatChanged) {
  const HalfBlockLayout layout{3, 2, 2, 2};
  const HalfBlockCell red{rgb(255, 0, 0), rgb(255, 0, 0)};
  const HalfBlockCell mixed{rgb(1, 2, 3), rgb(4, 5, 6)};
  std::vector<HalfBlockCell> shown;
  std::vector<HalfBlockCell> cells(4, red);

  const std::string redPen = "\x1b[38;2;255;0;0;48;2;255;0;0m";
  EXPECT_EQ(paintChangedCells(cells, shown, layout, ColourDepth::trueColour),
            "\x1b[3;4H" + redPen + block + block + "\x1b[4;4H" + block + block);
  EXPECT_EQ(shown, cells);
  EXPECT_EQ(paintChangedCells(cells, shown, layout, ColourDepth::trueColour), "");

  cells[1] = mixed;
  cells[2] = mixed;
  EXPECT_EQ(paintChangedCells(cells, shown, layout, ColourDepth::trueColour),
            std::string("\x1b[3;5H\x1b[38;2;1;2;3;48;2;4;5;6m") + block + "\x1b[4;4H" + block);
}

TEST(PaintChangedCells, AdjacentChangesNeedNoCursorMove) {
  const HalfBlockLayout layout{0, 0, 3, 1};
  std::vector<HalfBlockCell> shown(3, {rgb(0, 0, 0), rgb(0, 0, 0)});
  std::vector<HalfBlockCell> cells{{rgb(0, 0, 0), rgb(0, 0, 0)},
                                   {rgb(9, 9, 9), rgb(0, 0, 0)},
                                   {rgb(0, 0, 0), rgb(9, 9, 9)}};
  EXPECT_EQ(paintChangedCells(cells, shown, layout, ColourDepth::trueColour),
            std::string("\x1b[1;2H\x1b[38;2;9;9;9;48;2;0;0;0m") + block +
                "\x1b[38;2;0;0;0;48;2;9;9;9m" + block);
}

TEST(PaintChangedCells, SetsOnlyThePlaneThatChanged) {
  const HalfBlockLayout layout{0, 0, 3, 1};
  std::vector<HalfBlockCell> shown;
  std::vector<HalfBlockCell> cells{{rgb(1, 1, 1), rgb(2, 2, 2)},
                                   {rgb(1, 1, 1), rgb(3, 3, 3)},
                                   {rgb(4, 4, 4), rgb(3, 3, 3)}};
  EXPECT_EQ(paintChangedCells(cells, shown, layout, ColourDepth::trueColour),
            std::string("\x1b[1;1H\x1b[38;2;1;1;1;48;2;2;2;2m") + block + "\x1b[48;2;3;3;3m" +
                block + "\x1b[38;2;4;4;4m" + block);
}

}  // namespace
}  // namespace pc
