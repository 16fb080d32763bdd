// The 80x25 text screen as the video BIOS's teletype writes it: what only a capture of
// the screen and its cursor shows.

#include <gtest/gtest.h>

#include <string>

#include "platform/pc/text_screen.h"

namespace pc {
namespace {

void write(TextScreen& screen, const std::string& text) {
  for (const char c : text) screen.write(static_cast<std::uint8_t>(c));
}

TEST(TextScreen, ALineEndOnTheLastRowScrollsUpAndBlanksIt) {
  TextScreen screen;
  for (int line = 0; line < 26; ++line) write(screen, "line " + std::to_string(line) + "\r\n");
  EXPECT_EQ(screen.rowText(0), "line 2");
  EXPECT_EQ(screen.rowText(23), "line 25");
  EXPECT_EQ(screen.rowText(24), "");
  EXPECT_EQ(screen.cursorRow(), 24);
  EXPECT_EQ(screen.cursorColumn(), 0);
}

// The 80th character moves the cursor to the next row's start; on the last row, the
// screen scrolls for it.
TEST(TextScreen, TheEightiethCharacterWrapsAndOnTheLastRowScrolls) {
  TextScreen screen;
  write(screen, std::string(79, 'a'));
  EXPECT_EQ(screen.cursorColumn(), 79);
  write(screen, "b");
  EXPECT_EQ(screen.cursorRow(), 1);
  EXPECT_EQ(screen.cursorColumn(), 0);
  EXPECT_EQ(screen.rowText(0), std::string(79, 'a') + "b");

  write(screen, std::string(23, '\n') + std::string(80, 'c'));
  EXPECT_EQ(screen.rowText(0), "");  // the first row scrolled away
  EXPECT_EQ(screen.rowText(23), std::string(80, 'c'));
  EXPECT_EQ(screen.rowText(24), "");
  EXPECT_EQ(screen.cursorRow(), 24);
  EXPECT_EQ(screen.cursorColumn(), 0);
}

// Backspace moves back within the row only; a line feed keeps the column; the bell shows
// nothing. Every character is light grey on black.
TEST(TextScreen, ControlCharactersMoveTheCursorAndShowNothing) {
  TextScreen screen;
  write(screen, "\bab\b\bx\a");
  EXPECT_EQ(screen.rowText(0), "xb");
  EXPECT_EQ(screen.cursorColumn(), 1);
  write(screen, "\ny");
  EXPECT_EQ(screen.rowText(1), " y");
  EXPECT_EQ(screen.cell(1, 1).attribute, 0x07);
  write(screen, "\r\bz");
  EXPECT_EQ(screen.rowText(1), "zy");
}

}  // namespace
}  // namespace pc
