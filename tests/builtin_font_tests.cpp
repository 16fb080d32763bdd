/*
 * Checks the built-in 8x16 font by properties of its glyphs, not against a stored copy: lit pixels
 * are counted over whole glyphs or some of their rows, and related glyphs are compared with each
 * other.
 */
#include "platform/pc/builtin_font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <span>

namespace {

constexpr int glyphBytes = 16;

// Glyphs lie one after another, 16 bytes each, one byte per row: code 0x20 starts at byte 512.
std::span<const std::uint8_t, glyphBytes> glyph(int code) {
  return std::span<const std::uint8_t, glyphBytes>(pc::builtinFont + code * glyphBytes,
                                                   glyphBytes);
}

// Rows run from firstRow up to but not including endRow.
int litPixels(int code, int firstRow = 0, int endRow = glyphBytes) {
  int count = 0;
  for (int row = firstRow; row < endRow; ++row) count += std::popcount(glyph(code)[row]);
  return count;
}

TEST(BuiltinFont, SpaceIsEmptyAndFullBlockIsFull) {
  EXPECT_EQ(litPixels(0x20), 0);
  for (std::uint8_t row : glyph(0xDB)) EXPECT_EQ(row, 0xFF);
}

TEST(BuiltinFont, ShadesDarkenInOrder) {
  EXPECT_GT(litPixels(0xB0), 0);
  EXPECT_LT(litPixels(0xB0), litPixels(0xB1));
  EXPECT_LT(litPixels(0xB1), litPixels(0xB2));
  // A full glyph has 8 * 16 = 128 lit pixels, so even the darkest shade must leave some unlit.
  EXPECT_LT(litPixels(0xB2), 8 * glyphBytes);
}

TEST(BuiltinFont, CapitalIDiffersFromSmallL) {
  EXPECT_GT(litPixels('I'), 0);
  EXPECT_GT(litPixels('l'), 0);
  EXPECT_FALSE(std::ranges::equal(glyph('I'), glyph('l')));
}

TEST(BuiltinFont, UmlautHasDotsAboveWhereUHasNone) {
  // Rows above the x-height of a small letter.
  constexpr int dotRowsEnd = 5;
  EXPECT_EQ(litPixels('u', 0, dotRowsEnd), 0);
  EXPECT_GT(litPixels(0x81, 0, dotRowsEnd), 0);
  // From row 5 down the two glyphs must match byte for byte.
  EXPECT_TRUE(
      std::ranges::equal(glyph(0x81).subspan(dotRowsEnd), glyph('u').subspan(dotRowsEnd)));
}

TEST(BuiltinFont, DoubleBoxLinesAreDouble) {
  // 0xCD is two horizontal lines, 0xC4 one.
  auto isFullRow = [](std::uint8_t row) { return row == 0xFF; };
  EXPECT_EQ(std::ranges::count_if(glyph(0xCD), isFullRow), 2);
  EXPECT_EQ(std::ranges::count_if(glyph(0xC4), isFullRow), 1);
}

}  // namespace
