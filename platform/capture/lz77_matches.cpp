#include "platform/capture/lz77_matches.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace pc {
namespace {

constexpr std::size_t window = 32768;
constexpr int hashBits = 14;
constexpr std::size_t shortestMatch = 4;  // what the hash finds
constexpr std::size_t longestMatch = 258;
constexpr int candidatesTried = 4;
constexpr std::size_t goodEnough = 64;  // a match this long ends the search
// The positions inside a longer match are not indexed, only its last few: a long match is
// mostly a run, whose later positions find the same copy again.
constexpr std::size_t longestIndexed = 8;

std::uint32_t hashAt(const std::uint8_t* at) {
  std::uint32_t four;
  std::memcpy(&four, at, 4);
  return (four * 2654435761u) >> (32 - hashBits);
}

// How many bytes from `a` and `b` agree, at most `limit`.
std::size_t agreeing(const std::uint8_t* a, const std::uint8_t* b, std::size_t limit) {
  std::size_t length = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; length + 8 <= limit; length += 8) {
      std::uint64_t x, y;
      std::memcpy(&x, a + length, 8);
      std::memcpy(&y, b + length, 8);
      if (x != y) return length + std::countr_zero(x ^ y) / 8;
    }
  }
  while (length < limit && a[length] == b[length]) ++length;
  return length;
}

}  // namespace

Lz77Matcher::Lz77Matcher() : head_(std::size_t{1} << hashBits), previous_(window) {}

// Only the heads need clearing: a position's link is written before any later position
// reaches it.
const std::vector<Lz77Symbol>& Lz77Matcher::symbols(std::span<const std::uint8_t> bytes) {
  bytes_ = bytes;
  std::fill(head_.begin(), head_.end(), -1);
  symbols_.clear();
  std::size_t at = 0;
  while (at + shortestMatch <= bytes_.size()) {
    const auto [length, distance] = longestMatchAt(at);
    if (length < shortestMatch) {
      symbols_.push_back({bytes_[at++], 0});
      continue;
    }
    symbols_.push_back({static_cast<std::uint16_t>(length), static_cast<std::uint16_t>(distance)});
    const std::size_t end = at + length;
    for (std::size_t p = std::max(at + 1, end - std::min(length, longestIndexed));
         p < end && p + shortestMatch <= bytes_.size(); ++p)
      index(p);
    at = end;
  }
  for (; at < bytes_.size(); ++at) symbols_.push_back({bytes_[at], 0});
  return symbols_;
}

void Lz77Matcher::index(std::size_t at) {
  std::int32_t& head = head_[hashAt(&bytes_[at])];
  previous_[at % window] = head;
  head = static_cast<std::int32_t>(at);
}

// Indexes `at` too.
Lz77Matcher::Match Lz77Matcher::longestMatchAt(std::size_t at) {
  std::int32_t& head = head_[hashAt(&bytes_[at])];
  std::int32_t candidate = head;
  previous_[at % window] = head;
  head = static_cast<std::int32_t>(at);
  const std::uint8_t* here = &bytes_[at];
  const std::size_t limit = std::min(longestMatch, bytes_.size() - at);
  Match best{0, 0};
  // A candidate a whole window back may have had its link replaced: it is not tried.
  for (int tries = candidatesTried; candidate >= 0 && at - candidate < window && tries > 0;
       --tries, candidate = previous_[candidate % window]) {
    const std::uint8_t* there = &bytes_[candidate];
    if (there[best.length] != here[best.length]) continue;
    const std::size_t length = agreeing(there, here, limit);
    if (length <= best.length) continue;
    best = {length, at - candidate};
    if (length >= goodEnough || length == limit) break;
  }
  return best;
}

}  // namespace pc
