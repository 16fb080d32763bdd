/*
 * Turns bytes into one zlib stream. The matcher's literals and copies are cut into blocks of at
 * most symbolsPerBlock; for each block the symbols are counted, Huffman codes are built from the
 * counts, and the size under those codes is weighed against the size under the fixed ones before
 * anything but the last-block flag is written. Lengths and distances find their symbols through
 * tables computed at compile time. One BitWriter runs through all the blocks, because a block may
 * end inside a byte; it is flushed before the checksum goes to the same string.
 */
#include "platform/capture/deflate.h"

#include <algorithm>
#include <array>
#include <vector>

#include "platform/capture/bit_writer.h"
#include "platform/capture/byte_order.h"
#include "platform/capture/checksums.h"
#include "platform/capture/huffman_code.h"

namespace pc {
namespace {

constexpr int literalLengthSymbols = 286, distanceSymbols = 30, codeLengthSymbols = 19;
constexpr int endOfBlock = 256, firstLengthSymbol = 257;
constexpr std::size_t symbolsPerBlock = 16384;

constexpr std::array<std::uint16_t, 29> lengthBase = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,
                                                      15, 17, 19, 23, 27, 31, 35, 43, 51,  59,
                                                      67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> lengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<std::uint16_t, 30> distanceBase = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<std::uint8_t, 30> distanceExtra = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                        6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which a dynamic block's header gives the code lengths' own code lengths.
constexpr std::array<std::uint8_t, 19> codeLengthOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                          11, 4,  12, 3, 13, 2, 14, 1, 15};

// Which of the 29 length symbols codes each length from 3 to 258.
constexpr std::array<std::uint8_t, 256> makeLengthSymbols() {
  std::array<std::uint8_t, 256> symbols{};
  // The symbol only moves forward as the length grows. Length 258 ends at symbol 28, which has no
  // extra bits, although 227 plus the five extra bits of symbol 27 would reach it too.
  for (int code = 0, length = 3; length <= 258; ++length) {
    while (code + 1 < 29 && lengthBase[code + 1] <= length) ++code;
    symbols[length - 3] = static_cast<std::uint8_t>(code);
  }
  return symbols;
}
constexpr auto lengthSymbols = makeLengthSymbols();

// Which of the 30 distance symbols codes each distance: below 257 directly, above by its
// multiple of 128 (every symbol from 16 on spans a multiple of 128).
constexpr std::array<std::uint8_t, 512> makeDistanceSymbols() {
  std::array<std::uint8_t, 512> symbols{};
  for (int code = 0, distance = 1; distance <= 32768; ++distance) {
    while (code + 1 < 30 && distanceBase[code + 1] <= distance) ++code;
    // Distance 257 gives 256 >> 7 = 2 and so entry 258; distance 32768 gives 255 and so the last
    // entry, 511. distanceSymbol() must use the same split.
    if (distance <= 256) symbols[distance - 1] = static_cast<std::uint8_t>(code);
    else symbols[256 + ((distance - 1) >> 7)] = static_cast<std::uint8_t>(code);
  }
  return symbols;
}
constexpr auto distanceSymbols_ = makeDistanceSymbols();

int distanceSymbol(int distance) {
  return distance <= 256 ? distanceSymbols_[distance - 1] : distanceSymbols_[256 + ((distance - 1) >> 7)];
}

struct BlockCodes {
  HuffmanCode literals, distances;
};

BlockCodes fixedCodes() {
  BlockCodes fixed;
  fixed.literals.lengths.resize(288);
  // Symbols 286 and 287 never occur in data, but they take part in the canonical numbering:
  // without them the 9-bit codes would start elsewhere and decoders would misread them.
  for (int symbol = 0; symbol < 288; ++symbol)
    fixed.literals.lengths[symbol] = symbol < 144 ? 8 : symbol < 256 ? 9 : symbol < 280 ? 7 : 8;
  // The 5-bit codes for 30 and 31 would come last, so leaving them out moves no other code.
  fixed.distances.lengths.assign(30, 5);
  fixed.literals.codes = canonicalCodes(fixed.literals.lengths);
  fixed.distances.codes = canonicalCodes(fixed.distances.lengths);
  return fixed;
}

struct Counts {
  std::array<std::uint32_t, literalLengthSymbols> literals{};
  std::array<std::uint32_t, distanceSymbols> distances{};
};

Counts countSymbols(std::span<const Lz77Symbol> symbols) {
  Counts counts;
  for (const Lz77Symbol& symbol : symbols) {
    // A distance of zero marks a literal; otherwise lengthOrLiteral is a copy's length, 3 to 258.
    if (!symbol.distance) {
      ++counts.literals[symbol.lengthOrLiteral];
      continue;
    }
    ++counts.literals[firstLengthSymbol + lengthSymbols[symbol.lengthOrLiteral - 3]];
    ++counts.distances[distanceSymbol(symbol.distance)];
  }
  // writeSymbols() ends each block with this symbol once, so it needs a code even in an empty
  // block.
  counts.literals[endOfBlock] = 1;
  return counts;
}

// Every code gets at least two symbols, so that no decoder meets a code of one.
template <std::size_t n>
void atLeastTwoUsed(std::array<std::uint32_t, n>& counts) {
  auto used = std::count_if(counts.begin(), counts.end(), [](std::uint32_t count) { return count; });
  // The lowest unused symbols are given a count of 1: a block without copies gets distance symbols
  // 0 and 1.
  for (std::size_t symbol = 0; used < 2; ++symbol)
    if (!counts[symbol]) {
      counts[symbol] = 1;
      ++used;
    }
}

// The bits of the symbols and their extra bits under a code.
std::uint64_t codedBits(const Counts& counts, const BlockCodes& codes) {
  std::uint64_t bits = 0;
  for (int symbol = 0; symbol < literalLengthSymbols; ++symbol) {
    std::uint64_t each = codes.literals.lengths[symbol];
    if (symbol >= firstLengthSymbol) each += lengthExtra[symbol - firstLengthSymbol];
    bits += counts.literals[symbol] * each;
  }
  for (int symbol = 0; symbol < distanceSymbols; ++symbol)
    bits += counts.distances[symbol] *
            static_cast<std::uint64_t>(codes.distances.lengths[symbol] + distanceExtra[symbol]);
  return bits;
}

// A dynamic block's header: its code lengths, run-length coded.
class DynamicHeader {
 public:
  explicit DynamicHeader(const BlockCodes& codes) {
    // The count is sent less 257, so it may not fall below that, even if the lengths at the end
    // are zero.
    literalCount_ = lastUsed(codes.literals.lengths, firstLengthSymbol);
    distanceCount_ = lastUsed(codes.distances.lengths, 1);
    std::vector<std::uint8_t> lengths(codes.literals.lengths.begin(),
                                      codes.literals.lengths.begin() + literalCount_);
    lengths.insert(lengths.end(), codes.distances.lengths.begin(),
                   codes.distances.lengths.begin() + distanceCount_);
    // Literal and distance lengths are coded as one sequence, so a run may pass from the first
    // into the second.
    runLengths(lengths);
    std::array<std::uint32_t, codeLengthSymbols> counts{};
    for (const Step& step : steps_) ++counts[step.symbol];
    atLeastTwoUsed(counts);
    // At most 7 bits, since write() gives each of these lengths in a 3-bit field.
    code_ = huffmanCode(counts, 7);
    orderCount_ = codeLengthSymbols;
    while (orderCount_ > 4 && !code_.lengths[codeLengthOrder[orderCount_ - 1]]) --orderCount_;
  }

  std::uint64_t bits() const {
    // Must add up to exactly what write() puts out, or writeBlock() would choose between the codes
    // on a wrong size.
    std::uint64_t bits = 5 + 5 + 4 + 3 * orderCount_;
    for (const Step& step : steps_) bits += code_.lengths[step.symbol] + step.extraBits;
    return bits;
  }

  void write(BitWriter& out) const {
    out.put(literalCount_ - 257, 5);
    out.put(distanceCount_ - 1, 5);
    out.put(orderCount_ - 4, 4);
    for (int i = 0; i < orderCount_; ++i) out.put(code_.lengths[codeLengthOrder[i]], 3);
    for (const Step& step : steps_) {
      out.put(code_.codes[step.symbol], code_.lengths[step.symbol]);
      out.put(step.extra, step.extraBits);
    }
  }

 private:
  struct Step {
    std::uint8_t symbol, extra, extraBits;
  };

  static int lastUsed(const std::vector<std::uint8_t>& lengths, int fewest) {
    int count = static_cast<int>(lengths.size());
    while (count > fewest && !lengths[count - 1]) --count;
    return count;
  }

  // 16 repeats the length before 3 to 6 times, 17 and 18 give 3 to 10 and 11 to 138 zeros.
  void runLengths(const std::vector<std::uint8_t>& lengths) {
    for (std::size_t at = 0; at < lengths.size();) {
      const std::uint8_t length = lengths[at];
      std::size_t run = 1;
      while (at + run < lengths.size() && lengths[at + run] == length) ++run;
      // The position passes the whole run at once; from here `run` is what remains to be coded.
      at += run;
      if (length == 0) {
        // 141 zeros become an 18 with extra 127 (138 zeros), then a 17 with extra 0 (the other 3).
        for (; run >= 11; run -= std::min<std::size_t>(run, 138))
          steps_.push_back({18, static_cast<std::uint8_t>(std::min<std::size_t>(run, 138) - 11), 7});
        if (run >= 3) {
          steps_.push_back({17, static_cast<std::uint8_t>(run - 3), 3});
          run = 0;
        }
      } else {
        // The length itself goes first, as 16 can only repeat what precedes it. Ten 8s become an
        // 8, a 16 with extra 3 (six more) and a 16 with extra 0 (the last three).
        steps_.push_back({length, 0, 0});
        for (--run; run >= 3; run -= std::min<std::size_t>(run, 6))
          steps_.push_back({16, static_cast<std::uint8_t>(std::min<std::size_t>(run, 6) - 3), 2});
      }
      // One or two are left at most, too few for a repeat, and are written out singly.
      for (; run > 0; --run) steps_.push_back({length, 0, 0});
    }
  }

  int literalCount_, distanceCount_, orderCount_;
  std::vector<Step> steps_;
  HuffmanCode code_;
};

void writeSymbols(std::span<const Lz77Symbol> symbols, const BlockCodes& codes, BitWriter& out) {
  const auto& literals = codes.literals;
  const auto& distances = codes.distances;
  for (const Lz77Symbol& symbol : symbols) {
    if (!symbol.distance) {
      out.put(literals.codes[symbol.lengthOrLiteral], literals.lengths[symbol.lengthOrLiteral]);
      continue;
    }
    // Each code with its extra bits in one go: at most 15 + 5 and 15 + 13 bits.
    const int length = lengthSymbols[symbol.lengthOrLiteral - 3];
    // A length of 20 has index 12 (base 19), so it is symbol 269 with the value 1 in two extra
    // bits.
    const int lengthCode = firstLengthSymbol + length;
    const int lengthBits = literals.lengths[lengthCode];
    out.put(literals.codes[lengthCode] | (symbol.lengthOrLiteral - lengthBase[length]) << lengthBits,
            lengthBits + lengthExtra[length]);
    // A distance of 100 has symbol 13 (base 97) and the value 3 in five extra bits.
    const int distance = distanceSymbol(symbol.distance);
    const int distanceBits = distances.lengths[distance];
    out.put(distances.codes[distance] | (symbol.distance - distanceBase[distance]) << distanceBits,
            distanceBits + distanceExtra[distance]);
  }
  out.put(literals.codes[endOfBlock], literals.lengths[endOfBlock]);
}

void writeBlock(std::span<const Lz77Symbol> symbols, bool last, BitWriter& out) {
  // Never destroyed: the final captures are written by an exit handler, after the
  // destructors of statics made later than it was registered have run.
  static const BlockCodes& fixed = *new BlockCodes(fixedCodes());
  Counts counts = countSymbols(symbols);
  // Taken before atLeastTwoUsed() adds counts for symbols that the block does not contain.
  const std::uint64_t fixedBits = codedBits(counts, fixed);
  atLeastTwoUsed(counts.literals);
  atLeastTwoUsed(counts.distances);
  // 15 bits is the longest code deflate allows for either alphabet.
  const BlockCodes dynamic{huffmanCode(counts.literals, 15), huffmanCode(counts.distances, 15)};
  const DynamicHeader header(dynamic);
  out.put(last, 1);
  // The three bits of block flag and type are the same either way and are left out of both sides.
  // A tie goes to the fixed codes.
  if (fixedBits <= header.bits() + codedBits(counts, dynamic)) {
    out.put(1, 2);
    writeSymbols(symbols, fixed, out);
  } else {
    out.put(2, 2);
    header.write(out);
    writeSymbols(symbols, dynamic, out);
  }
}

}  // namespace

void ZlibCompressor::compress(std::span<const std::uint8_t> bytes, std::string& out) {
  out += std::string_view("\x78\x01", 2);  // deflate with a 32 KB window; no dictionary
  const std::vector<Lz77Symbol>& symbols = matcher_.symbols(bytes);
  BitWriter bits(out);
  std::size_t at = 0;
  // The body runs at least once: with no symbols it still writes one block, marked last, holding
  // just the end-of-block code. 40000 symbols make blocks of 16384, 16384 and 7232.
  do {
    const std::size_t count = std::min(symbolsPerBlock, symbols.size() - at);
    writeBlock(std::span(symbols).subspan(at, count), at + count == symbols.size(), bits);
    at += count;
  } while (at < symbols.size());
  bits.flush();
  // The checksum covers the uncompressed bytes and starts on a whole byte, hence the flush first.
  appendBigEndian32(out, adler32(bytes));
}

}  // namespace pc
