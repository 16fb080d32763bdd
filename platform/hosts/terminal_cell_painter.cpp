#include "platform/hosts/terminal_cell_painter.h"

#include <optional>

namespace pc {
namespace {

constexpr const char* upperHalfBlock = "\xE2\x96\x80";

void appendCursorMove(std::string& out, int row, int column) {
  out += "\x1b[";
  out += std::to_string(row + 1);
  out += ';';
  out += std::to_string(column + 1);
  out += 'H';
}

// Sets the colours of the planes that differ from the pen's.
void appendPen(std::string& out, const std::optional<HalfBlockCell>& pen, const HalfBlockCell& cell,
               ColourDepth depth) {
  const bool upper = !pen || pen->upper != cell.upper;
  const bool lower = !pen || pen->lower != cell.lower;
  if (!upper && !lower) return;
  out += "\x1b[";
  if (upper) appendColourParameters(out, ColourPlane::foreground, cell.upper, depth);
  if (upper && lower) out += ';';
  if (lower) appendColourParameters(out, ColourPlane::background, cell.lower, depth);
  out += 'm';
}

}  // namespace

std::string paintChangedCells(const std::vector<HalfBlockCell>& cells,
                              std::vector<HalfBlockCell>& shown, const HalfBlockLayout& layout,
                              ColourDepth depth) {
  const bool paintAll = shown.size() != cells.size();
  std::string out;
  std::optional<HalfBlockCell> pen;
  int cursorRow = -1, cursorColumn = -1;  // where the next character goes, when known
  for (int row = 0; row < layout.rows; ++row) {
    for (int column = 0; column < layout.columns; ++column) {
      const std::size_t index = static_cast<std::size_t>(row) * layout.columns + column;
      const HalfBlockCell& cell = cells[index];
      if (!paintAll && shown[index] == cell) continue;
      const int terminalRow = layout.top + row, terminalColumn = layout.left + column;
      if (terminalRow != cursorRow || terminalColumn != cursorColumn)
        appendCursorMove(out, terminalRow, terminalColumn);
      appendPen(out, pen, cell, depth);
      out += upperHalfBlock;
      pen = cell;
      cursorRow = terminalRow;
      cursorColumn = terminalColumn + 1;
    }
  }
  shown = cells;
  return out;
}

}  // namespace pc
