#include "platform/hosts/terminal/colors.h"

#include <gtest/gtest.h>

namespace pc {
namespace {

TEST(ColourDepth, TrueColourOnlyWhereColortermSaysSo) {
  EXPECT_EQ(colourDepthOf("truecolor"), ColourDepth::trueColour);
  EXPECT_EQ(colourDepthOf("24bit"), ColourDepth::trueColour);
  for (const char* other : {static_cast<const char*>(nullptr), "", "yes", "256", "TRUECOLOR"})
    EXPECT_EQ(colourDepthOf(other), ColourDepth::palette256) << (other ? other : "unset");
}

// The palette's entries 16 to 255: a 6x6x6 cube, then 24 greys.
Rgb8 paletteColour(int index) {
  static constexpr std::uint8_t levels[6] = {0, 95, 135, 175, 215, 255};
  if (index >= 232) {
    const auto grey = static_cast<std::uint8_t>(8 + 10 * (index - 232));
    return {grey, grey, grey};
  }
  const int cube = index - 16;
  return {levels[cube / 36], levels[cube / 6 % 6], levels[cube % 6]};
}

int plainNearest(Rgb8 colour) {
  int best = 16;
  long bestDistance = -1;
  for (int index = 16; index < 256; ++index) {
    const Rgb8 entry = paletteColour(index);
    const long dr = colour.red - entry.red, dg = colour.green - entry.green,
               db = colour.blue - entry.blue;
    const long distance = dr * dr + dg * dg + db * db;
    if (bestDistance < 0 || distance < bestDistance) {
      best = index;
      bestDistance = distance;
    }
  }
  return best;
}

TEST(NearestPaletteColour, MatchesAPlainSearchForEveryDacColour) {
  for (int r = 0; r < 64; ++r)
    for (int g = 0; g < 64; ++g)
      for (int b = 0; b < 64; ++b) {
        const Rgb8 colour{scale6To8(static_cast<std::uint8_t>(r)), scale6To8(static_cast<std::uint8_t>(g)),
                          scale6To8(static_cast<std::uint8_t>(b))};
        ASSERT_EQ(nearestPaletteColour(colour), plainNearest(colour)) << r << ',' << g << ',' << b;
      }
}

TEST(NearestPaletteColour, TiesBetweenLevelsGoToTheLowerIndex) {
  // 115 is as far from 95 as from 135; 13 as far from grey 8 as from grey 18.
  EXPECT_EQ(nearestPaletteColour({115, 0, 0}), plainNearest({115, 0, 0}));
  EXPECT_EQ(nearestPaletteColour({13, 13, 13}), plainNearest({13, 13, 13}));
  EXPECT_EQ(nearestPaletteColour({0, 0, 0}), 16);
  EXPECT_EQ(nearestPaletteColour({255, 255, 255}), 231);
}

TEST(TerminalColours, SgrParametersForEachDepth) {
  std::string out;
  appendColourParameters(out, ColourPlane::foreground,
                         terminalColour({1, 2, 3}, ColourDepth::trueColour), ColourDepth::trueColour);
  appendColourParameters(out, ColourPlane::background,
                         terminalColour({250, 128, 0}, ColourDepth::trueColour), ColourDepth::trueColour);
  EXPECT_EQ(out, "38;2;1;2;348;2;250;128;0");
  out.clear();
  appendColourParameters(out, ColourPlane::foreground,
                         terminalColour({0, 0, 0}, ColourDepth::palette256), ColourDepth::palette256);
  appendColourParameters(out, ColourPlane::background,
                         terminalColour({0, 255, 0}, ColourDepth::palette256), ColourDepth::palette256);
  EXPECT_EQ(out, "38;5;1648;5;46");
}

TEST(TerminalColours, ColoursShownAlikeCompareEqualIn256Colours) {
  EXPECT_EQ(terminalColour({0, 250, 0}, ColourDepth::palette256),
            terminalColour({0, 252, 0}, ColourDepth::palette256));
  EXPECT_NE(terminalColour({0, 250, 0}, ColourDepth::trueColour),
            terminalColour({0, 252, 0}, ColourDepth::trueColour));
}

}  // namespace
}  // namespace pc
