#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace pc {

// The 80x25 colour text screen: a character and an attribute per cell and a cursor.
// Output works like the video BIOS's teletype: carriage return, line feed, backspace
// and bell act, everything else is shown; the screen scrolls up at the bottom.
class TextScreen {
 public:
  static constexpr int columns = 80;
  static constexpr int rows = 25;
  static constexpr std::uint8_t defaultAttribute = 0x07;  // light grey on black

  struct Cell {
    std::uint8_t character = ' ';
    std::uint8_t attribute = defaultAttribute;
  };

  TextScreen() { clear(); }

  void clear();
  void write(std::uint8_t character);

  const Cell& cell(int row, int column) const { return cells_[row * columns + column]; }
  int cursorRow() const { return cursorRow_; }
  int cursorColumn() const { return cursorColumn_; }

  // One row as code-page-437 bytes, trailing blanks dropped.
  std::string rowText(int row) const;

 private:
  void lineFeed();

  std::array<Cell, columns * rows> cells_;
  int cursorRow_ = 0;
  int cursorColumn_ = 0;
};

}  // namespace pc
