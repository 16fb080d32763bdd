#include "platform/capture/gif_lzw.h"

#include <algorithm>
#include <array>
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
// code and the index that follows, 20 bits) above the string's own code (12 bits). Runs
// of one index, common in pictures, also find their next longer run in a plain array.
class LzwEncoder {
 public:
  explicit LzwEncoder(std::string& out) : bits_(out), slots_(std::size_t{1} << slotBits) {}

  void encode(const PixelRows& rows) {
    restart();
    output(clearCode);
    bool first = true;
    for (int y = 0; y < rows.height; ++y) {
      const std::uint8_t* row = rows.first + y * rows.stride;
      for (int x = 0; x < rows.width; ++x) {
        const std::uint8_t index = row[x];
        if (first) {
          startString(index);
          first = false;
        } else if (index == runOf_ && longerRun_[prefix_] != noCode) {
          prefix_ = longerRun_[prefix_];
        } else {
          extend(index);
        }
      }
    }
    if (!first) output(prefix_);
    output(endCode);
    bits_.flush();
  }

 private:
  static constexpr std::uint16_t noCode = 0xFFFF;

  void startString(std::uint8_t index) {
    prefix_ = index;
    runOf_ = index;
  }

  // The string so far + index, where the table has it; else the string goes out, the
  // longer one is added, and the index starts the next.
  void extend(std::uint8_t index) {
    const std::uint32_t string = static_cast<std::uint32_t>(prefix_) << 8 | index;
    std::size_t slot = (string * 2654435761u) >> (32 - slotBits);
    for (;; slot = (slot + 1) & (slots_.size() - 1)) {
      const std::uint32_t held = slots_[slot];
      if (held == emptySlot) break;
      if (held >> 12 == string) {
        prefix_ = static_cast<int>(held & 0xFFF);
        runOf_ = -1;  // a run's own next run is found above
        return;
      }
    }
    output(prefix_);
    if (nextCode_ >= tableFull) {
      output(clearCode);
      restart();
    } else {
      slots_[slot] = string << 12 | static_cast<std::uint32_t>(nextCode_);
      if (index == runOf_) longerRun_[prefix_] = static_cast<std::uint16_t>(nextCode_);
      ++nextCode_;
    }
    startString(index);
  }

  // A code one bit wider is used once the next code to give out needs it.
  void output(int code) {
    bits_.put(static_cast<std::uint32_t>(code), codeBits_);
    if (nextCode_ >= 1 << codeBits_) ++codeBits_;
  }

  void restart() {
    std::fill(slots_.begin(), slots_.end(), emptySlot);
    longerRun_.fill(noCode);
    codeBits_ = minimumCodeSize + 1;
    nextCode_ = endCode + 1;
  }

  BitWriter bits_;
  std::vector<std::uint32_t> slots_;
  std::array<std::uint16_t, 4096> longerRun_{};  // of a run's code: the code of one more
  int nextCode_ = endCode + 1;
  int codeBits_ = minimumCodeSize + 1;
  int prefix_ = 0;  // the code of the string so far
  int runOf_ = -1;  // the index it repeats, if it is a run of one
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
