#pragma once

#include <cstdint>

#include "platform/capture/screen_image.h"

namespace pc {

// The 256-colour palette's entries 16 to 255, alike in every terminal: a 6x6x6 cube of
// the levels 0, 95, 135, 175, 215 and 255 (red slowest), then 24 greys from 8 to 238.
// (Entries 0 to 15 differ from terminal to terminal and are never used.)
Rgb8 paletteColour(int index);

// The entry of 16 to 255 nearest to a colour by colourDistance, ties to the lower index,
// found directly: the cube's entry of the nearest level in each component (the distance
// weighs each component on its own), and where that is a grey other than black, those
// with one component at its next nearest level; and the two greys of the ramp around
// the colour's own grey. At most six entries are measured.
std::uint8_t nearestPaletteColour(Rgb8 colour);

// The same by measuring all 240 entries: what nearestPaletteColour is checked against.
std::uint8_t nearestPaletteColourBySearch(Rgb8 colour);

}  // namespace pc
