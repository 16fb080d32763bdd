#pragma once

#include <array>
#include <cstdint>

namespace pc {

// The adapter's character generator: eight blocks of 256 glyphs, 32 bytes per glyph as on
// the hardware, of which the first `height` bytes are scan lines (top first, bit 7
// leftmost). The text mode shows block 0.
class FontMemory {
 public:
  static constexpr int blockCount = 8;
  static constexpr int glyphBytes = 32;
  static constexpr int blockBytes = 256 * glyphBytes;

  using Bytes = std::array<std::uint8_t, blockCount * blockBytes>;

  FontMemory() { loadBuiltIn(); }

  void loadBuiltIn();  // the video BIOS's 8x16 font into block 0
  void loadGlyphs(const std::uint8_t* glyphs, int bytesPerGlyph, int count, int first,
                  int block);

  std::uint8_t scanLine(int code, int line, int block = 0) const;
  // Block 0 as 256 glyphs of 16 bytes: the layout of a raw 8x16 font file.
  std::array<std::uint8_t, 4096> block0Glyphs16() const;

  const Bytes& bytes() const { return memory_; }
  void setBytes(const Bytes& bytes) { memory_ = bytes; }

 private:
  Bytes memory_{};
};

}  // namespace pc
