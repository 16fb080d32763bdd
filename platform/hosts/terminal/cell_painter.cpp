#include "platform/hosts/terminal/cell_painter.h"

#include <cstring>
#include <optional>

namespace pc {
namespace {

// The colours last set; unknown before the first.
struct Pen {
  std::optional<TerminalColour> foreground;
  std::optional<TerminalColour> background;
};

// One way to show a cell: a glyph and the colours it needs (none: either will do).
struct Glyph {
  const char* text;
  std::optional<TerminalColour> foreground;
  std::optional<TerminalColour> background;
};

bool needs(const std::optional<TerminalColour>& wanted, const std::optional<TerminalColour>& set) {
  return wanted && wanted != set;
}

// The bytes a glyph costs after the pen: its colour sequence and the glyph itself.
std::size_t cost(const Glyph& glyph, const Pen& pen, ColourDepth depth) {
  const bool foreground = needs(glyph.foreground, pen.foreground);
  const bool background = needs(glyph.background, pen.background);
  std::size_t bytes = std::strlen(glyph.text);
  if (foreground) bytes += colourParametersLength(ColourPlane::foreground, *glyph.foreground, depth);
  if (background) bytes += colourParametersLength(ColourPlane::background, *glyph.background, depth);
  if (foreground || background) bytes += 3;            // ESC [ ... m
  if (foreground && background) bytes += 1;            // ;
  return bytes;
}

bool showable(const Glyph& glyph, ColourDepth depth) {
  return !glyph.background || showableAsBackground(*glyph.background, depth);
}

// Of the glyphs that show the cell and whose background the terminal can show, the one
// that costs least; the sampled cells always have one.
Glyph cheapestGlyph(const HalfBlockCell& cell, const Pen& pen, ColourDepth depth) {
  std::optional<Glyph> best;
  const auto consider = [&](const Glyph& glyph) {
    if (showable(glyph, depth) && (!best || cost(glyph, pen, depth) < cost(*best, pen, depth)))
      best = glyph;
  };
  consider({"\xE2\x96\x80", cell.upper, cell.lower});  // upper half block
  consider({"\xE2\x96\x84", cell.lower, cell.upper});  // lower half block
  if (cell.upper == cell.lower) {
    consider({" ", std::nullopt, cell.upper});
    consider({"\xE2\x96\x88", cell.upper, std::nullopt});  // full block
  }
  return *best;
}

void appendGlyph(std::string& out, const Glyph& glyph, Pen& pen, ColourDepth depth) {
  const bool foreground = needs(glyph.foreground, pen.foreground);
  const bool background = needs(glyph.background, pen.background);
  if (foreground || background) {
    out += "\x1b[";
    if (foreground) appendColourParameters(out, ColourPlane::foreground, *glyph.foreground, depth);
    if (foreground && background) out += ';';
    if (background) appendColourParameters(out, ColourPlane::background, *glyph.background, depth);
    out += 'm';
  }
  if (foreground) pen.foreground = glyph.foreground;
  if (background) pen.background = glyph.background;
  out += glyph.text;
}

void appendCursorMove(std::string& out, int row, int column, int cursorRow, int cursorColumn) {
  out += "\x1b[";
  if (row == cursorRow && column > cursorColumn) {
    if (column - cursorColumn > 1) out += std::to_string(column - cursorColumn);
    out += 'C';
    return;
  }
  out += std::to_string(row + 1);
  out += ';';
  out += std::to_string(column + 1);
  out += 'H';
}

}  // namespace

std::string paintChangedCells(const std::vector<HalfBlockCell>& cells,
                              std::vector<HalfBlockCell>& shown, const HalfBlockLayout& layout,
                              ColourDepth depth) {
  const bool paintAll = shown.size() != cells.size();
  std::string out;
  Pen pen;
  int cursorRow = -1, cursorColumn = -1;  // where the next character goes, when known
  for (int row = 0; row < layout.rows; ++row) {
    for (int column = 0; column < layout.columns; ++column) {
      const std::size_t index = static_cast<std::size_t>(row) * layout.columns + column;
      const HalfBlockCell& cell = cells[index];
      if (!paintAll && shown[index] == cell) continue;
      const int terminalRow = layout.top + row, terminalColumn = layout.left + column;
      if (terminalRow != cursorRow || terminalColumn != cursorColumn)
        appendCursorMove(out, terminalRow, terminalColumn, cursorRow, cursorColumn);
      appendGlyph(out, cheapestGlyph(cell, pen, depth), pen, depth);
      cursorRow = terminalRow;
      cursorColumn = terminalColumn + 1;
    }
  }
  shown = cells;
  return out;
}

}  // namespace pc
