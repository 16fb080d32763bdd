/*
 * Turns key events into a port value and queued keys, which readCharacter drains one byte at a
 * time.
 */
#include "platform/pc/keyboard.h"

namespace pc {

bool BiosKeyBuffer::push(BiosKey key) {
  // Refusing here keeps tail_ from catching up with head_, so equal indexes can only mean empty.
  if (full()) return false;
  keys_[tail_] = key;
  tail_ = (tail_ + 1) % slots;
  return true;
}

std::optional<BiosKey> BiosKeyBuffer::pop() {
  if (empty()) return std::nullopt;
  const BiosKey key = keys_[head_];
  head_ = (head_ + 1) % slots;
  return key;
}

bool Keyboard::press(std::uint8_t scan, std::optional<std::uint8_t> character,
                     std::uint8_t bufferScan) {
  port_ = scan & 0x7F;
  if (!character) return true;
  return buffer_.push({bufferScan ? bufferScan : port_, *character});
}

void Keyboard::release(std::uint8_t scan) { port_ = scan | 0x80; }

bool Keyboard::type(std::uint8_t character) { return buffer_.push({0, character}); }

void Keyboard::pressBreak() {
  if (breakIgnored_) return;
  // The flag is set even when a full buffer loses the key.
  breakPending_ = true;
  buffer_.push({0, 0});
}

std::optional<std::uint8_t> Keyboard::readCharacter() {
  if (heldScan_) {
    const std::uint8_t scan = *heldScan_;
    heldScan_.reset();
    return scan;
  }
  const auto key = buffer_.pop();
  if (!key) return std::nullopt;
  // An arrow such as {0x48, 0} returns 0 now and 0x48 next; the break key {0, 0} holds nothing and
  // returns a single 0.
  if (key->character == 0 && key->scan != 0) heldScan_ = key->scan;
  return key->character;
}

void Keyboard::flush() {
  buffer_.clear();
  heldScan_.reset();
}

bool Keyboard::takeBreak() {
  const bool pending = breakPending_;
  breakPending_ = false;
  return pending;
}

}  // namespace pc
