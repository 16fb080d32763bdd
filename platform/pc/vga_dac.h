#pragma once

#include <cstdint>

#include "platform/pc/vga_default_palette.h"

namespace pc {

// The 256 colour registers and their write port: an index sent to port 0x3C8 starts a
// run, then each three bytes sent to port 0x3C9 (red, green, blue, 6 bits each) set one
// register and advance the index.
class VgaDac {
 public:
  VgaDac() { reset(); }

  void reset();  // the default palette, as a mode set loads it
  void writeIndex(std::uint8_t index);
  void writeData(std::uint8_t value);

  std::uint8_t writeIndex() const { return index_; }
  const Palette& palette() const { return palette_; }

 private:
  Palette palette_{};
  std::uint8_t index_ = 0;
  std::uint8_t pending_[3] = {};
  int pendingCount_ = 0;
};

}  // namespace pc
