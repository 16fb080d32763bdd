#include "platform/capture/gif_lzw.h"

#include <algorithm>
#include <vector>

#include "platform/capture/bit_writer.h"

namespace pc {
namespace {

constexpr int minimumCodeSize = 8;
constexpr int clearCode = 1 << minimumCodeSize, endCode = clearCode + 1;
constexpr int tableFull = 4095;  // the code that is never given out: the table starts again
constexpr int slotBits = 13;
constexpr std::uint32_t emptySlot = 0xFFFFFFFF;  // no code is 4095 nor follows it

// The string table as an open-addressed hash: each slot holds the string (its prefix's
// code and the index that follows, 20 bits) above the string's own code (12 bits).
class LzwEncoder {
 public:
  explicit LzwEncoder(std::string& out) : bits_(out), slots_(std::size_t{1} << slotBits) {}

  void encode(const PixelRows& rows) {
    restart();
    output(clearCode);
    bool first = true;
    int prefix = 0;
    for (int y = 0; y < rows.height; ++y) {
      const std::uint8_t* row = rows.first + y * rows.stride;
      for (int x = 0; x < rows.width; ++x) {
        if (first) {
          prefix = row[x];
          first = false;
        } else {
          prefix = extended(prefix, row[x]);
        }
      }
    }
    if (!first) output(prefix);
    output(endCode);
    bits_.flush();
  }

 private:
  // The code of prefix + index where the table has it; else the prefix goes out, the
  // string is added, and the index starts the next one.
  int extended(int prefix, std::uint8_t index) {
    const std::uint32_t string = static_cast<std::uint32_t>(prefix) << 8 | index;
    std::size_t slot = (string * 2654435761u) >> (32 - slotBits);
    for (;; slot = (slot + 1) & (slots_.size() - 1)) {
      const std::uint32_t held = slots_[slot];
      if (held == emptySlot) break;
      if (held >> 12 == string) return static_cast<int>(held & 0xFFF);
    }
    output(prefix);
    if (nextCode_ >= tableFull) {
      output(clearCode);
      restart();
    } else {
      slots_[slot] = string << 12 | static_cast<std::uint32_t>(nextCode_++);
    }
    return index;
  }

  // A code one bit wider is used once the next code to give out needs it.
  void output(int code) {
    bits_.put(static_cast<std::uint32_t>(code), codeBits_);
    if (nextCode_ >= 1 << codeBits_) ++codeBits_;
  }

  void restart() {
    std::fill(slots_.begin(), slots_.end(), emptySlot);
    codeBits_ = minimumCodeSize + 1;
    nextCode_ = endCode + 1;
  }

  BitWriter bits_;
  std::vector<std::uint32_t> slots_;
  int nextCode_ = endCode + 1;
  int codeBits_ = minimumCodeSize + 1;
};

}  // namespace

void appendGifImageData(std::string& out, const PixelRows& pixels) {
  std::string codes;
  LzwEncoder(codes).encode(pixels);
  out.push_back(static_cast<char>(minimumCodeSize));
  for (std::size_t at = 0; at < codes.size(); at += 255) {
    const std::size_t size = std::min<std::size_t>(255, codes.size() - at);
    out.push_back(static_cast<char>(size));
    out.append(codes, at, size);
  }
  out.push_back(0);
}

}  // namespace pc
