#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace pc {

// One step of deflate's LZ77: a literal byte (distance 0), or a copy of `length` bytes
// (3 to 258) from `distance` bytes back (1 to 32768).
struct Lz77Symbol {
  std::uint16_t lengthOrLiteral;
  std::uint16_t distance;
};

// Bytes as literals and copies, found greedily: at each position the longest of the few
// most recent earlier ones that begin with the same four bytes. Its tables are kept from
// one call to the next, so that a run of pictures allocates nothing after the first.
class Lz77Matcher {
 public:
  Lz77Matcher();
  // Valid until the next call.
  const std::vector<Lz77Symbol>& symbols(std::span<const std::uint8_t> bytes);

 private:
  struct Match {
    std::size_t length, distance;
  };
  void index(std::size_t at);
  Match longestMatchAt(std::size_t at);

  std::span<const std::uint8_t> bytes_;
  std::vector<std::int32_t> head_;      // the latest position of each hash
  std::vector<std::int32_t> previous_;  // the one before, of each position in the window
  std::vector<Lz77Symbol> symbols_;
};

}  // namespace pc
