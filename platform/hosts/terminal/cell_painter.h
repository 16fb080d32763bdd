#pragma once

#include <string>
#include <vector>

#include "platform/hosts/terminal/half_blocks.h"

namespace pc {

// The terminal output that brings the picture's cells from `shown` to `cells`, as short
// as it readily can be: only the cells that differ; a cursor move where a cell does not
// follow the last one written (forward within a row, else to its place); and for each
// cell the glyph that needs the fewest colours changed from the last ones set: the upper
// half block (foreground over background), the lower half block (the other way round)
// or, for a cell of one colour, a space (background) or a full block (foreground); in
// 16 colours, only those whose background is one of the 8 backgrounds.
// `shown` becomes `cells`; an empty `shown` (nothing drawn yet) paints every cell.
std::string paintChangedCells(const std::vector<HalfBlockCell>& cells,
                              std::vector<HalfBlockCell>& shown, const HalfBlockLayout& layout,
                              ColourDepth depth);

}  // namespace pc
