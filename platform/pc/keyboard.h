#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace pc {

// A key as the BIOS stores it: character code and scan code.
struct BiosKey {
  std::uint8_t scan = 0;
  std::uint8_t character = 0;
  bool operator==(const BiosKey&) const = default;
};

// The BIOS key buffer: a ring of 16 words of which 15 can hold keys; a key typed into a
// full buffer is lost (the BIOS beeps).
class BiosKeyBuffer {
 public:
  static constexpr int capacity = 15;

  bool push(BiosKey key);  // false when full
  std::optional<BiosKey> pop();
  bool empty() const { return head_ == tail_; }
  bool full() const { return (tail_ + 1) % slots == head_; }
  int size() const { return (tail_ - head_ + slots) % slots; }
  BiosKey at(int i) const { return keys_[(head_ + i) % slots]; }
  void clear() { head_ = tail_; }

 private:
  static constexpr int slots = capacity + 1;
  std::array<BiosKey, slots> keys_{};
  int head_ = 0;
  int tail_ = 0;
};

// The keyboard as the programs see it: the controller's port 0x60 (the last set-1 scan
// code: a press gives the key's code, a release code + 0x80) and the BIOS key buffer,
// read one character code at a time. Ctrl-Break puts the key 0 in the buffer and is
// remembered until the runtime takes it, unless breaks are ignored.
class Keyboard {
 public:
  // A key went down: its scan code at the port and, when it types, a key in the buffer.
  // Returns false when the buffer was full and the key was lost.
  // bufferScan, when not 0, is the scan code the BIOS stores instead of the port's.
  bool press(std::uint8_t scan, std::optional<std::uint8_t> character,
             std::uint8_t bufferScan = 0);
  void release(std::uint8_t scan);
  // A character typed without a key of its own (another layout's letter): buffer only.
  bool type(std::uint8_t character);
  void pressBreak();

  std::uint8_t port() const { return port_; }
  bool keyPressed() const { return heldScan_.has_value() || !buffer_.empty(); }
  // One character code: a key without one yields 0, then its scan code on the next call.
  std::optional<std::uint8_t> readCharacter();
  void flush();

  void setBreakIgnored(bool ignored) { breakIgnored_ = ignored; }
  bool takeBreak();

  const BiosKeyBuffer& buffer() const { return buffer_; }
  bool bufferFull() const { return buffer_.full(); }

 private:
  std::uint8_t port_ = 0;
  BiosKeyBuffer buffer_;
  std::optional<std::uint8_t> heldScan_;
  bool breakIgnored_ = false;
  bool breakPending_ = false;
};

}  // namespace pc
