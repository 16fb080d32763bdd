#pragma once

#include <string>
#include <vector>

#include "platform/hosts/terminal_half_blocks.h"

namespace pc {

// The terminal output that brings the picture's cells from `shown` to `cells`: for each
// cell that differs, a cursor move where it does not follow the last one written, its
// colours where they differ from the last ones set, and an upper half block. `shown`
// becomes `cells`; an empty `shown` (nothing drawn yet) paints every cell.
std::string paintChangedCells(const std::vector<HalfBlockCell>& cells,
                              std::vector<HalfBlockCell>& shown, const HalfBlockLayout& layout,
                              ColourDepth depth);

}  // namespace pc
