/*
 * Stores each glyph in a 32-byte slot, so code c of block b starts at b * 8192 + c * 32.
 */
#include "platform/pc/font_memory.h"

#include <algorithm>

#include "platform/pc/builtin_font.h"

namespace pc {

void FontMemory::loadBuiltIn() {
  // The 16-byte glyphs leave rows 16 to 31 of each slot untouched, so those are zeroed here.
  std::fill(memory_.begin(), memory_.begin() + blockBytes, 0);
  loadGlyphs(builtinFont, 16, 256, 0, 0);
}

void FontMemory::loadGlyphs(const std::uint8_t* glyphs, int bytesPerGlyph, int count,
                            int first, int block) {
  bytesPerGlyph = std::clamp(bytesPerGlyph, 0, glyphBytes);
  block &= blockCount - 1;
  for (int g = 0; g < count && first + g < 256; ++g) {
    // With first = -2, glyphs 0 and 1 are skipped and glyph 2 becomes code 0.
    if (first + g < 0) continue;
    auto* glyph = &memory_[block * blockBytes + (first + g) * glyphBytes];
    std::copy_n(glyphs + g * bytesPerGlyph, bytesPerGlyph, glyph);
  }
}

std::uint8_t FontMemory::scanLine(int code, int line, int block) const {
  return memory_[(block & (blockCount - 1)) * blockBytes + (code & 0xFF) * glyphBytes +
                 (line & (glyphBytes - 1))];
}

std::array<std::uint8_t, 4096> FontMemory::block0Glyphs16() const {
  std::array<std::uint8_t, 4096> glyphs{};
  for (int code = 0; code < 256; ++code)
    std::copy_n(&memory_[code * glyphBytes], 16, &glyphs[code * 16]);
  return glyphs;
}

}  // namespace pc
