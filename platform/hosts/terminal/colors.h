#pragma once

#include <cstdint>
#include <string>

#include "platform/capture/screen_image.h"
#include "platform/hosts/terminal/colour_depth.h"

namespace pc {

// A colour as the terminal is told it: 0xRRGGBB in true colour, the palette index in
// 256 colours, the console colour (0 to 15) in 16. Two colours the terminal shows alike
// compare equal.
struct TerminalColour {
  std::uint32_t value = 0;
  bool operator==(const TerminalColour&) const = default;
};

// The colour itself, or the nearest the depth has (in 16 colours, of all 16).
TerminalColour terminalColour(Rgb8 colour, ColourDepth depth);

enum class ColourPlane { foreground, background };

// Every colour may be a foreground; in 16 colours only the first 8 are backgrounds.
bool showableAsBackground(TerminalColour colour, ColourDepth depth);

// The SGR parameters that set one plane's colour ("38;2;r;g;b", "48;5;n"; in 16 colours
// "22;3n" and "1;3n" for the dark and the bright foregrounds, the intensity being the
// console's own bright bit, and "4n").
void appendColourParameters(std::string& out, ColourPlane plane, TerminalColour colour,
                            ColourDepth depth);
// How many characters appendColourParameters appends.
std::size_t colourParametersLength(ColourPlane plane, TerminalColour colour, ColourDepth depth);

}  // namespace pc
