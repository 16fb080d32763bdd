#include "platform/hosts/terminal/half_blocks.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <numeric>
#include <optional>

#include "platform/hosts/terminal/cell_painter.h"
#include "platform/hosts/terminal/console_colours.h"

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
                    FitCase{1, 1, {0, 0, 1, 1}},
                    FitCase{2, 65535, {0, 32767, 2, 1}},
                    // Never wider than a column a pixel, whatever the terminal says.
                    FitCase{400, 150, {40, 15, 320, 120}},
                    FitCase{10000, 10000, {4840, 4940, 320, 120}},
                    FitCase{65535, 65535, {32607, 32707, 320, 120}},
                    FitCase{65535, 1, {32766, 0, 3, 1}}));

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

// A terminal as far as the painter uses it: the cursor, the colours set, and each
// cell's two halves as its glyph shows them.
class ScreenModel {
 public:
  using Cell = HalfBlockCell;

  void apply(const std::string& out) {
    for (std::size_t at = 0; at < out.size();) {
      if (out[at] == '\x1b') {
        const std::size_t end = out.find_first_of("HCm", at);
        applySequence(out.substr(at + 2, end - at - 2), out[end]);
        at = end + 1;
      } else if (out[at] == ' ') {
        put({background_, background_});
        at += 1;
      } else {
        const std::string glyph = out.substr(at, 3);
        if (glyph == "\xE2\x96\x80") put({foreground_, background_});
        else if (glyph == "\xE2\x96\x84") put({background_, foreground_});
        else if (glyph == "\xE2\x96\x88") put({foreground_, foreground_});
        else ADD_FAILURE() << "unexpected output at " << at;
        at += 3;
      }
    }
  }

  std::optional<Cell> at(int row, int column) const {
    const auto cell = cells_.find({row, column});
    if (cell == cells_.end()) return std::nullopt;
    return cell->second;
  }
  int written() const { return written_; }

 private:
  static std::vector<int> numbers(const std::string& parameters) {
    std::vector<int> result;
    std::size_t from = 0;
    while (from <= parameters.size()) {
      const std::size_t to = std::min(parameters.find(';', from), parameters.size());
      result.push_back(std::atoi(parameters.substr(from, to - from).c_str()));
      from = to + 1;
    }
    return result;
  }

  void applySequence(const std::string& parameters, char final) {
    const auto n = numbers(parameters);
    if (final == 'H') {
      row_ = n.at(0) - 1;
      column_ = n.at(1) - 1;
    } else if (final == 'C') {
      column_ += parameters.empty() ? 1 : n.at(0);
    } else {
      for (std::size_t i = 0; i < n.size();) {
        if (n[i] != 38 && n[i] != 48) {
          applyConsoleParameter(n[i++]);
          continue;
        }
        TerminalColour& plane = n[i] == 38 ? foreground_ : background_;
        if (n[i + 1] == 5) {
          plane.value = static_cast<std::uint32_t>(n[i + 2]);
          i += 3;
        } else {
          plane.value = static_cast<std::uint32_t>(n[i + 2] << 16 | n[i + 3] << 8 | n[i + 4]);
          i += 5;
        }
      }
    }
  }

  // As the Linux console takes them: 8 colours a plane, and an intensity that makes the
  // foreground bright.
  void applyConsoleParameter(int parameter) {
    if (parameter == 1 || parameter == 22) bright_ = parameter == 1;
    else if (parameter >= 30 && parameter <= 37) consoleForeground_ = parameter - 30;
    else if (parameter >= 40 && parameter <= 47) background_.value = static_cast<std::uint32_t>(parameter - 40);
    else ADD_FAILURE() << "unexpected parameter " << parameter;
    if (consoleForeground_ >= 0) foreground_.value = static_cast<std::uint32_t>(consoleForeground_ + (bright_ ? 8 : 0));
  }

  void put(Cell cell) {
    cells_[{row_, column_++}] = cell;
    ++written_;
  }

  int row_ = 0, column_ = 0;
  TerminalColour foreground_{0xDEAD}, background_{0xBEEF};
  int consoleForeground_ = -1;
  bool bright_ = false;
  std::map<std::pair<int, int>, Cell> cells_;
  int written_ = 0;
};

// The cells of a layout as the screen shows them (nullopt where nothing was written).
std::vector<std::optional<HalfBlockCell>> shownCells(const ScreenModel& screen,
                                                     const HalfBlockLayout& layout) {
  std::vector<std::optional<HalfBlockCell>> cells;
  for (int row = 0; row < layout.rows; ++row)
    for (int column = 0; column < layout.columns; ++column)
      cells.push_back(screen.at(layout.top + row, layout.left + column));
  return cells;
}

std::vector<std::optional<HalfBlockCell>> asShown(const std::vector<HalfBlockCell>& cells) {
  return {cells.begin(), cells.end()};
}

// Pictures of 4 x 3 cells, each painted after the one before.
struct PaintCase {
  const char* what;
  ColourDepth depth;
  std::vector<std::vector<HalfBlockCell>> pictures;
};
void PrintTo(const PaintCase& c, std::ostream* out) { *out << c.what; }

HalfBlockCell cellOf(std::uint32_t upper, std::uint32_t lower) { return {{upper}, {lower}}; }

std::vector<HalfBlockCell> picture(std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> halves) {
  std::vector<HalfBlockCell> cells;
  for (const auto& [upper, lower] : halves) cells.push_back(cellOf(upper, lower));
  return cells;
}

class PaintChangedCells : public testing::TestWithParam<PaintCase> {};

TEST_P(PaintChangedCells, TheScreenShowsEachPictureAndOnlyChangedCellsAreWritten) {
  const HalfBlockLayout layout{5, 2, 4, 3};
  ScreenModel screen;
  std::vector<HalfBlockCell> shown;
  for (const auto& cells : GetParam().pictures) {
    std::size_t changed = cells.size();
    if (!shown.empty())
      changed = static_cast<std::size_t>(std::inner_product(
          cells.begin(), cells.end(), shown.begin(), 0, std::plus<>(), std::not_equal_to<>()));
    const int writtenBefore = screen.written();
    screen.apply(paintChangedCells(cells, shown, layout, GetParam().depth));
    EXPECT_EQ(shownCells(screen, layout), asShown(cells));
    EXPECT_EQ(static_cast<std::size_t>(screen.written() - writtenBefore), changed);
    EXPECT_EQ(shown, cells);
  }
}

constexpr std::uint32_t red = 0xFF0000, blue = 0x0000FF, grey = 0x808080, black = 0;

INSTANTIATE_TEST_SUITE_P(
    Pictures, PaintChangedCells,
    testing::Values(
        PaintCase{"one colour, then another in places",
                  ColourDepth::trueColour,
                  {std::vector<HalfBlockCell>(12, cellOf(red, red)),
                   picture({{red, red}, {blue, red}, {red, red}, {red, red},
                            {red, red}, {red, red}, {red, red}, {red, red},
                            {red, red}, {red, red}, {blue, blue}, {red, red}})}},
        PaintCase{"every kind of cell, twice over",
                  ColourDepth::trueColour,
                  {picture({{red, blue}, {blue, red}, {blue, blue}, {grey, black},
                            {black, grey}, {grey, grey}, {red, red}, {blue, grey},
                            {grey, blue}, {black, black}, {black, red}, {red, black}}),
                   picture({{blue, red}, {blue, red}, {red, blue}, {red, blue},
                            {black, grey}, {grey, black}, {grey, grey}, {grey, grey},
                            {grey, blue}, {blue, grey}, {black, red}, {black, black}})}},
        PaintCase{"256 colours",
                  ColourDepth::palette256,
                  {picture({{16, 196}, {196, 16}, {196, 196}, {231, 16},
                            {16, 16}, {16, 231}, {231, 231}, {16, 196},
                            {9, 9}, {196, 9}, {9, 196}, {16, 16}}),
                   picture({{16, 196}, {16, 196}, {196, 196}, {231, 16},
                            {16, 16}, {9, 231}, {231, 231}, {16, 196},
                            {9, 9}, {196, 9}, {9, 196}, {231, 16}})}},
        // Never a bright background: a bright half is the foreground, two alike a full
        // block; a dark foreground after a bright one drops the intensity.
        PaintCase{"16 colours",
                  ColourDepth::console16,
                  {picture({{10, 2}, {2, 10}, {10, 10}, {9, 0},
                            {0, 0}, {15, 7}, {7, 15}, {9, 9},
                            {12, 4}, {4, 12}, {8, 8}, {1, 1}}),
                   picture({{2, 10}, {2, 10}, {9, 9}, {0, 9},
                            {8, 0}, {15, 15}, {7, 3}, {14, 14},
                            {3, 12}, {4, 4}, {1, 8}, {1, 9}})}}));

// Each cell as its two colours alone make it, in 256 and in 16 colours.
HalfBlockCell cellAlone(Rgb8 upper, Rgb8 lower, ColourDepth depth) {
  if (depth == ColourDepth::palette256)
    return {terminalColour(upper, depth), terminalColour(lower, depth)};
  const ConsoleCell cell = consoleCell(upper, lower);
  return {{cell.upper}, {cell.lower}};
}

TEST(SampleHalfBlocks, EachOfManyColoursGetsItsOwnNearest) {
  // One screen pixel a half, 256 colours spread over the cube, mixed so that no colour
  // always meets the same one.
  ScreenImage screen;
  screen.width = 320;
  screen.height = 200;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) screen.pixels.push_back(static_cast<std::uint8_t>(x * x + 7 * y * y + x * y));
  for (int i = 0; i < 256; ++i)
    screen.palette[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                         static_cast<std::uint8_t>(i * 7)};
  for (const ColourDepth depth : {ColourDepth::palette256, ColourDepth::console16}) {
    const auto cells = sampleHalfBlocks(screen, {0, 0, 320, 100}, depth);
    for (int row = 0; row < 100; ++row)
      for (int column = 0; column < 320; ++column) {
        const auto colourAt = [&](int y) { return screen.palette[screen.pixels[y * 320 + column]]; };
        ASSERT_EQ(cells[row * 320 + column], cellAlone(colourAt(2 * row), colourAt(2 * row + 1), depth))
            << row << ',' << column;
      }
  }
}

TEST(SampleHalfBlocks, In16ColoursNoCellHasTwoBrightHalves) {
  // Bright green over bright red: one of them must be the background's dark colour.
  ScreenImage screen = halvesPicture();
  screen.palette[1] = {85, 255, 85};
  screen.palette[2] = {255, 85, 85};
  const auto cells = sampleHalfBlocks(screen, {0, 0, 4, 1}, ColourDepth::console16);
  for (const HalfBlockCell& cell : cells)
    EXPECT_TRUE(cell.upper == cell.lower || showableAsBackground(cell.upper, ColourDepth::console16) ||
                showableAsBackground(cell.lower, ColourDepth::console16))
        << cell.upper.value << '/' << cell.lower.value;
  EXPECT_EQ(cells[1].upper.value, 10u);
}

TEST(PaintChangedCellsCost, AChangedCellNeedsOnlyTheColoursThePenLacks) {
  std::vector<HalfBlockCell> shown;
  // Red over blue; then, with no colour set: the same swapped (a lower half block), blue
  // alone (a space in the background), red alone (a full block in the foreground); then
  // grey alone (a space, its background set).
  const auto cells = picture({{red, blue}, {blue, red}, {blue, blue}, {red, red}, {grey, grey}});
  EXPECT_EQ(paintChangedCells(cells, shown, {0, 0, 5, 1}, ColourDepth::trueColour),
            "\x1b[1;1H\x1b[38;2;255;0;0;48;2;0;0;255m\xE2\x96\x80\xE2\x96\x84 \xE2\x96\x88"
            "\x1b[48;2;128;128;128m ");
}

TEST(PaintChangedCellsCost, GapsInARowAreSkippedForward) {
  const HalfBlockLayout layout{2, 1, 6, 2};
  std::vector<HalfBlockCell> shown(12, cellOf(black, black));
  auto cells = shown;
  cells[0] = cells[2] = cells[5] = cells[7] = cellOf(red, red);
  EXPECT_EQ(paintChangedCells(cells, shown, layout, ColourDepth::trueColour),
            "\x1b[2;3H\x1b[48;2;255;0;0m \x1b[C \x1b[2C \x1b[3;4H ");
}

}  // namespace
}  // namespace pc
