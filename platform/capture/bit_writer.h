#pragma once

#include <cstdint>
#include <string>

namespace pc {

// Bits appended to a byte string least significant first, as deflate and GIF's LZW both
// pack their codes.
class BitWriter {
 public:
  explicit BitWriter(std::string& out) : out_(out) {}

  // `value`, of `count` bits (0 to 32), after the bits before.
  void put(std::uint32_t value, int count) {
    bits_ |= static_cast<std::uint64_t>(value) << count_;
    count_ += count;
    if (count_ >= 32) spill();
  }

  // Pads the last byte with zero bits and writes what is held.
  void flush() {
    for (; count_ > 0; count_ -= 8, bits_ >>= 8) out_.push_back(static_cast<char>(bits_));
    count_ = 0;
    bits_ = 0;
  }

 private:
  void spill() {
    const char word[4] = {static_cast<char>(bits_), static_cast<char>(bits_ >> 8),
                          static_cast<char>(bits_ >> 16), static_cast<char>(bits_ >> 24)};
    out_.append(word, 4);
    bits_ >>= 32;
    count_ -= 32;
  }

  std::string& out_;
  std::uint64_t bits_ = 0;
  int count_ = 0;
};

}  // namespace pc
