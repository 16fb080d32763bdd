#pragma once

namespace pc {

// How many colours the picture is drawn in: true colour, the 256-colour palette, or the
// 16 colours of the Linux console (backgrounds from its first 8).
enum class ColourDepth { trueColour, palette256, console16 };

// The depth for a terminal, from TERM and COLORTERM (null: unset). TERM names what the
// terminal can show where it knows: "linux" (and "linux-...", "linux2.6"...), the Linux console,
// has 16 colours; "screen" (and "screen.*", "screen-*") has no true colour, whatever COLORTERM
// says, since a terminal inside another passes on COLORTERM from the outer one; a name
// ending in "-direct" takes true colour. Elsewhere COLORTERM decides: true colour where it
// is "truecolor" or "24bit", else 256 colours.
ColourDepth colourDepthOf(const char* term, const char* colorterm);

}  // namespace pc
