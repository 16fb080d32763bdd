#pragma once

#include <cstdint>

#include "platform/capture/screen_image.h"

namespace pc {

// The Linux console's 16 colours as it starts, in the order the SGR codes number them:
// black, red, green, brown, blue, magenta, cyan, light grey, then their bright forms. A
// foreground may be any of them; a background only one of the first 8.
inline constexpr int consoleColours = 16;
inline constexpr int consoleBackgrounds = 8;
Rgb8 consoleColour(int index);

// The nearest of the first `count` colours by colourDistance, ties to the lower index.
std::uint8_t nearestConsoleColour(Rgb8 colour, int count);

// A cell's two halves in console colours. One half is shown by the background, so at
// most one may be bright, unless both are alike (a full block): of the cells that can
// be shown, the one whose two colours stray least from the halves in all
// (colourDistance): each half's nearest of 16 where that leaves one of them dark.
struct ConsoleCell {
  std::uint8_t upper, lower;
};
ConsoleCell consoleCell(Rgb8 upper, Rgb8 lower);

}  // namespace pc
