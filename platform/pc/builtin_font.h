#pragma once

#include <cstdint>

namespace pc {

// The video BIOS's 8x16 font in code page 437 order: 16 rows per glyph, top first, bit 7 leftmost.
extern const std::uint8_t builtinFont[4096];

}  // namespace pc
