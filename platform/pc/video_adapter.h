#pragma once

#include <array>
#include <cstdint>

#include "platform/pc/font_memory.h"
#include "platform/pc/frame_buffer.h"
#include "platform/pc/text_screen.h"
#include "platform/pc/vga_dac.h"

namespace pc {

// The VGA as the programs see it: the current mode, mode 0x13's video memory, the
// colour registers, the text screen and the character generator.
class VideoAdapter {
 public:
  void setMode(int mode);  // 0x03 or 0x13; anything else is taken as 0x03

  int mode() const { return mode_; }
  std::uint8_t* videoMemory() { return videoMemory_.data(); }
  const std::uint8_t* videoMemory() const { return videoMemory_.data(); }
  VgaDac& dac() { return dac_; }
  const VgaDac& dac() const { return dac_; }
  TextScreen& text() { return text_; }
  const TextScreen& text() const { return text_; }
  FontMemory& font() { return font_; }
  const FontMemory& font() const { return font_; }

 private:
  int mode_ = 0x03;
  std::array<std::uint8_t, frameBytes> videoMemory_{};
  VgaDac dac_;
  TextScreen text_;
  FontMemory font_;
};

}  // namespace pc
