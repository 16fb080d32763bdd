#pragma once

#include <cstdint>

// The font loader's stages over one static table of 256 glyphs of at most 16 bytes each,
// one byte per scan line, top first, bit 7 leftmost.

constexpr int glyphTableBytes = 4096;
extern std::uint8_t glyphTable[glyphTableBytes];

// Fills the first 256 * bytesPerGlyph bytes of the glyph table from the file, one byte
// per read, taken as raw bytes. Past the end of the file, or after a read error, every
// byte is 255. A file that cannot be opened ends the program with a message and exit
// code 1; the font is left as it was.
void readFontFile(const char* fileName, int bytesPerGlyph);

// The glyph table as the 256 glyphs of codes 0 to 255 in character-generator block 0.
void installFont(int bytesPerGlyph);
