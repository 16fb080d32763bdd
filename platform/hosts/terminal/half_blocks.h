#pragma once

#include <vector>

#include "platform/capture/screen_image.h"
#include "platform/hosts/terminal/colors.h"

namespace pc {

// Where the 320x200 picture goes in a terminal of columns x rows: a block of cells, each
// showing two pixels one above the other (an upper half block in the foreground colour
// over the background colour), taken as square, the picture at 4:3 and centred. It is
// never wider than one column a pixel (320 by 120 cells): more would show nothing more,
// only cost more, whatever size the terminal reports.
constexpr int mostHalfBlockColumns = 320;

struct HalfBlockLayout {
  int left = 0;  // first column and row of the picture, from 0
  int top = 0;
  int columns = 0;
  int rows = 0;
  bool operator==(const HalfBlockLayout&) const = default;
};

HalfBlockLayout fitHalfBlocks(int terminalColumns, int terminalRows);

struct HalfBlockCell {
  TerminalColour upper;
  TerminalColour lower;
  bool operator==(const HalfBlockCell&) const = default;
};

// The picture's cells, row by row: each pixel of the scaled picture is the average
// colour of the screen pixels it covers (the nearest one when enlarging), shown in the
// nearest colour the depth has (in 16 colours, a cell's two as consoleCell chooses them).
std::vector<HalfBlockCell> sampleHalfBlocks(const ScreenImage& screen, const HalfBlockLayout& layout,
                                            ColourDepth depth);

}  // namespace pc
