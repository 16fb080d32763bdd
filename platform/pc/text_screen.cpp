/*
 * Feeds bytes through write, which keeps the cursor inside the grid so that its cell index stays
 * in range.
 */
#include "platform/pc/text_screen.h"

#include <algorithm>

namespace pc {

void TextScreen::clear() {
  cells_.fill(Cell{});
  cursorRow_ = 0;
  cursorColumn_ = 0;
}

void TextScreen::write(std::uint8_t character) {
  switch (character) {
    case '\r':
      cursorColumn_ = 0;
      return;
    case '\n':
      lineFeed();
      return;
    case '\b':
      if (cursorColumn_ > 0) --cursorColumn_;
      return;
    case '\a':
      return;
    default:
      cells_[cursorRow_ * columns + cursorColumn_] = {character, defaultAttribute};
      // Wrapping happens at once, not at the next character: filling column 79 of row 24 scrolls
      // the screen.
      if (++cursorColumn_ == columns) {
        cursorColumn_ = 0;
        lineFeed();
      }
  }
}

void TextScreen::lineFeed() {
  if (cursorRow_ + 1 < rows) {
    ++cursorRow_;
    return;
  }
  // std::copy allows this overlap because the destination starts before the source.
  std::copy(cells_.begin() + columns, cells_.end(), cells_.begin());
  std::fill(cells_.end() - columns, cells_.end(), Cell{});
}

std::string TextScreen::rowText(int row) const {
  std::string text;
  for (int column = 0; column < columns; ++column) text += static_cast<char>(cell(row, column).character);
  // On a blank row npos + 1 wraps to 0, so the whole text is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace pc
