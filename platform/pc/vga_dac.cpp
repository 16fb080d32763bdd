/*
 * Collects data bytes in threes and stores a colour only on the third.
 */
#include "platform/pc/vga_dac.h"

namespace pc {

void VgaDac::reset() {
  palette_ = vgaDefaultPalette();
  index_ = 0;
  pendingCount_ = 0;
}

void VgaDac::writeIndex(std::uint8_t index) {
  index_ = index;
  // Drops a half-sent colour, so the next data byte is red.
  pendingCount_ = 0;
}

void VgaDac::writeData(std::uint8_t value) {
  pending_[pendingCount_++] = value & 0x3F;
  if (pendingCount_ < 3) return;
  palette_[index_] = {pending_[0], pending_[1], pending_[2]};
  // Wraps from 255 to 0.
  ++index_;
  pendingCount_ = 0;
}

}  // namespace pc
