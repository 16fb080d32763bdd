#pragma once

#include <cstdint>
#include <string_view>

// Draws the picture of an uncompressed 8-bit bitmap file, 100 pixels wide, with its
// bottom line on bottomRow and its first column on left. The whole file is read anew on
// every call. Nothing of its header is interpreted: 1074 bytes are skipped, and every
// byte after them is a palette index, bottom line first, until the end of the file or
// a byte 26. Index 0 is not drawn. A file that cannot be opened or read stops the
// program with the run-time error report.
void drawBitmapSprite(std::int16_t left, std::int16_t bottomRow, std::string_view fileName,
                      std::uint8_t* target);
