#include <gtest/gtest.h>

#include "platform/hosts/terminal/colors.h"
#include "platform/hosts/terminal/colour_distance.h"
#include "platform/hosts/terminal/console_colours.h"
#include "platform/hosts/terminal/palette_256.h"

namespace pc {
namespace {

struct DepthCase {
  const char* term;
  const char* colorterm;
  ColourDepth expected;
};
void PrintTo(const DepthCase& c, std::ostream* out) {
  *out << "TERM=" << (c.term ? c.term : "(unset)")
       << " COLORTERM=" << (c.colorterm ? c.colorterm : "(unset)");
}

class ColourDepthOf : public testing::TestWithParam<DepthCase> {};

TEST_P(ColourDepthOf, TermSaysWhatTheTerminalCanShowColortermTheRest) {
  EXPECT_EQ(colourDepthOf(GetParam().term, GetParam().colorterm), GetParam().expected);
}

constexpr auto trueColour = ColourDepth::trueColour;
constexpr auto palette256 = ColourDepth::palette256;
constexpr auto console16 = ColourDepth::console16;

INSTANTIATE_TEST_SUITE_P(
    Terminals, ColourDepthOf,
    testing::Values(
        DepthCase{"xterm-256color", "truecolor", trueColour},
        DepthCase{"xterm-256color", "24bit", trueColour},
        DepthCase{"tmux-256color", "truecolor", trueColour},
        DepthCase{nullptr, "truecolor", trueColour},
        DepthCase{"xterm-256color", nullptr, palette256},
        DepthCase{"xterm-256color", "", palette256}, DepthCase{"xterm-256color", "yes", palette256},
        DepthCase{"xterm-256color", "TRUECOLOR", palette256},
        DepthCase{nullptr, nullptr, palette256},
        // A terminal inside another: COLORTERM is the outer one's.
        DepthCase{"screen", "truecolor", palette256},
        DepthCase{"screen-256color", "24bit", palette256},
        DepthCase{"screen.xterm-256color", "truecolor", palette256},
        DepthCase{"screen", nullptr, palette256},
        DepthCase{"screenful", "truecolor", trueColour},  // not of the family
        // The Linux console, whatever it inherited.
        DepthCase{"linux", nullptr, console16}, DepthCase{"linux", "truecolor", console16},
        DepthCase{"linux-16color", "24bit", console16}, DepthCase{"linux2.6", nullptr, console16},
        DepthCase{"linuxish", nullptr, palette256},
        // A terminal description of direct colour needs no COLORTERM.
        DepthCase{"xterm-direct", nullptr, trueColour}, DepthCase{"direct", nullptr, palette256}));

// The palette's entries measured one by one, from a colour and a lattice of them.
std::uint8_t component(int value) { return static_cast<std::uint8_t>(value); }

TEST(NearestPaletteColour, IsTheSearchsAnswerOverALatticeOfColours) {
  // Every eighth value, and those around the halfway points between the cube's levels and
  // between the greys, where the answers change and ties fall.
  std::vector<int> values;
  for (int v = 0; v < 256; v += 8) values.push_back(v);
  for (const int halfway : {47, 115, 155, 195, 235, 13, 63, 103, 123, 143, 183, 203, 223, 243})
    for (const int v : {halfway - 1, halfway + 1, halfway + 2}) values.push_back(v);
  for (const int r : values)
    for (const int g : values)
      for (const int b : values) {
        const Rgb8 colour{component(r), component(g), component(b)};
        ASSERT_EQ(nearestPaletteColour(colour), nearestPaletteColourBySearch(colour))
            << r << ',' << g << ',' << b;
      }
}

TEST(NearestPaletteColour, EndsOfThePaletteAndTiesToTheLowerIndex) {
  EXPECT_EQ(nearestPaletteColour({0, 0, 0}), 16);
  EXPECT_EQ(nearestPaletteColour({255, 255, 255}), 231);
  EXPECT_EQ(nearestPaletteColour({128, 128, 128}), 244);  // the ramp's 128
  EXPECT_EQ(nearestPaletteColour({135, 135, 135}), 102);  // the cube's diagonal
  // 13 is as far from grey 8 as from grey 18; 115 as far from 95 as from 135.
  EXPECT_EQ(nearestPaletteColour({13, 13, 13}), 232);
  EXPECT_EQ(nearestPaletteColour({115, 0, 0}), 52);
}

// The cube's entries of one hue from black: components that are zero stay zero, and
// the others are of one level.
bool ofHue(std::uint8_t index, bool red, bool green, bool blue) {
  if (index < 16 || index >= 232) return false;
  const Rgb8 entry = paletteColour(index);
  const std::uint8_t level = std::max({entry.red, entry.green, entry.blue});
  return entry.red == (red ? level : 0) && entry.green == (green ? level : 0) &&
         entry.blue == (blue ? level : 0);
}

TEST(NearestPaletteColour, EveryShadeOfTheSpringsGreensStaysGreen) {
  // The spring's 64 shades, and each halfway between two (a cell's average).
  std::uint8_t last = 16;
  for (int shade = 0; shade < 127; ++shade) {
    const int g = (scale6To8(component(shade / 2)) + scale6To8(component((shade + 1) / 2))) / 2;
    const std::uint8_t index = nearestPaletteColour({0, component(g), 0});
    EXPECT_TRUE(ofHue(index, false, true, false)) << g << " -> " << int(index);
    EXPECT_GE(index, last) << g;  // never darker for a brighter green
    last = index;
  }
}

TEST(NearestPaletteColour, DarkShadesOfEveryHueKeepItAndGreysStayGrey) {
  const struct {
    bool red, green, blue;
  } hues[] = {{true, false, false},
              {false, false, true},
              {true, true, false},
              {false, true, true},
              {true, false, true}};
  for (const auto& hue : hues)
    for (int v = 4; v < 256; v += 4) {
      const Rgb8 colour{component(hue.red ? v : 0), component(hue.green ? v : 0),
                        component(hue.blue ? v : 0)};
      EXPECT_TRUE(ofHue(nearestPaletteColour(colour), hue.red, hue.green, hue.blue))
          << int(colour.red) << ',' << int(colour.green) << ',' << int(colour.blue);
    }
  for (int v = 0; v < 256; ++v) {
    const Rgb8 entry =
        paletteColour(nearestPaletteColour({component(v), component(v), component(v)}));
    EXPECT_TRUE(entry.red == entry.green && entry.green == entry.blue) << v;
  }
}

TEST(ColourDistance, AGreyCostsAColourWithAHueMoreThanBlackDoes) {
  // A dark green: a colour next to a grey of about its lightness is nearer than black,
  // the grey itself further, as it pays for the green's hue.
  const Rgb8 darkGreen{0, 40, 0}, grey{24, 24, 24}, black{0, 0, 0};
  EXPECT_LT(colourDistance(darkGreen, {24, 24, 23}), colourDistance(darkGreen, black));
  EXPECT_LT(colourDistance(darkGreen, black), colourDistance(darkGreen, grey));
  // A grey is no further from a grey than the components make it.
  EXPECT_EQ(colourDistance(grey, {28, 28, 28}), colourDistance(grey, {20, 20, 20}));
  EXPECT_EQ(colourDistance(grey, grey), 0);
}

TEST(ConsoleColours, EachIsItsOwnNearest) {
  for (int index = 0; index < consoleColours; ++index) {
    EXPECT_EQ(nearestConsoleColour(consoleColour(index), consoleColours), index);
    if (index < consoleBackgrounds) {
      EXPECT_EQ(nearestConsoleColour(consoleColour(index), consoleBackgrounds), index);
    }
  }
}

bool showable(ConsoleCell cell) {
  return cell.upper == cell.lower || cell.upper < consoleBackgrounds ||
         cell.lower < consoleBackgrounds;
}

std::int64_t strayOf(Rgb8 upper, Rgb8 lower, ConsoleCell cell) {
  return colourDistance(upper, consoleColour(cell.upper)) +
         colourDistance(lower, consoleColour(cell.lower));
}

TEST(ConsoleCell, TheShowableCellThatStraysLeast) {
  std::vector<Rgb8> colours;
  for (int r = 0; r < 256; r += 51)
    for (int g = 0; g < 256; g += 51)
      for (int b = 0; b < 256; b += 51)
        colours.push_back({component(r), component(g), component(b)});
  for (int index = 0; index < consoleColours; ++index) colours.push_back(consoleColour(index));
  for (const Rgb8 upper : colours)
    for (const Rgb8 lower : colours) {
      const ConsoleCell cell = consoleCell(upper, lower);
      ASSERT_TRUE(showable(cell)) << int(cell.upper) << '/' << int(cell.lower);
      std::int64_t least = -1;
      for (std::uint8_t u = 0; u < consoleColours; ++u)
        for (std::uint8_t l = 0; l < consoleColours; ++l)
          if (showable({u, l}) && (least < 0 || strayOf(upper, lower, {u, l}) < least))
            least = strayOf(upper, lower, {u, l});
      ASSERT_EQ(strayOf(upper, lower, cell), least);
    }
  // Two console colours are shown as they are where one is dark.
  const ConsoleCell brightOverDark = consoleCell(consoleColour(10), consoleColour(4));
  EXPECT_EQ(brightOverDark.upper, 10);
  EXPECT_EQ(brightOverDark.lower, 4);
}

TEST(TerminalColours, SgrParametersForEachDepth) {
  const struct {
    ColourDepth depth;
    Rgb8 foreground, background;
    const char* expected;
  } cases[] = {{trueColour, {1, 2, 3}, {250, 128, 0}, "38;2;1;2;3|48;2;250;128;0"},
               {palette256, {0, 0, 0}, {0, 255, 0}, "38;5;16|48;5;46"},
               {console16, {85, 255, 85}, {0, 0, 170}, "1;32|44"},
               {console16, {170, 85, 0}, {170, 170, 170}, "22;33|47"}};
  for (const auto& c : cases) {
    const TerminalColour foreground = terminalColour(c.foreground, c.depth);
    const TerminalColour background = terminalColour(c.background, c.depth);
    std::string out;
    appendColourParameters(out, ColourPlane::foreground, foreground, c.depth);
    EXPECT_EQ(out.size(), colourParametersLength(ColourPlane::foreground, foreground, c.depth));
    out += '|';
    appendColourParameters(out, ColourPlane::background, background, c.depth);
    EXPECT_EQ(out, c.expected);
    EXPECT_EQ(out.size(), colourParametersLength(ColourPlane::foreground, foreground, c.depth) + 1 +
                              colourParametersLength(ColourPlane::background, background, c.depth));
  }
  EXPECT_FALSE(showableAsBackground({8}, console16));
  EXPECT_TRUE(showableAsBackground({7}, console16));
  EXPECT_TRUE(showableAsBackground({231}, palette256));
}

TEST(TerminalColours, ColoursShownAlikeCompareEqual) {
  EXPECT_EQ(terminalColour({0, 250, 0}, palette256), terminalColour({0, 252, 0}, palette256));
  EXPECT_EQ(terminalColour({0, 250, 0}, console16), terminalColour({0, 240, 0}, console16));
  EXPECT_NE(terminalColour({0, 250, 0}, trueColour), terminalColour({0, 252, 0}, trueColour));
}

}  // namespace
}  // namespace pc
