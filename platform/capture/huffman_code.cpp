/*
 * Turns symbol counts into a length-limited prefix code. huffmanCode takes the depths of a tree as
 * code lengths, and while one is too long it flattens its own copy of the counts and builds the
 * tree again. The accepted lengths alone go to canonicalCodes, so whoever knows the lengths can
 * rebuild the same codes.
 */
#include "platform/capture/huffman_code.h"

#include <algorithm>
#include <queue>
#include <utility>

namespace pc {
namespace {

// Each used symbol's depth in a Huffman tree of the counts.
std::vector<std::uint8_t> treeDepths(std::span<const std::uint32_t> counts) {
  std::vector<std::uint8_t> depths(counts.size(), 0);
  std::vector<int> parent;  // of every node: the leaves first, then the joined ones
  std::vector<int> leafSymbol;
  using Node = std::pair<std::uint64_t, int>;  // weight, node
  // Pairs compare by weight and then by node number, so equal weights join in a fixed order and
  // the same counts give the same lengths.
  std::priority_queue<Node, std::vector<Node>, std::greater<>> queue;
  for (std::size_t symbol = 0; symbol < counts.size(); ++symbol)
    if (counts[symbol]) {
      queue.emplace(counts[symbol], static_cast<int>(parent.size()));
      parent.push_back(-1);
      leafSymbol.push_back(static_cast<int>(symbol));
    }
  // A lone symbol is the root itself, at depth 0, which would read as unused; it gets one bit.
  if (leafSymbol.size() == 1) depths[leafSymbol[0]] = 1;
  while (queue.size() > 1) {
    const Node a = queue.top();
    queue.pop();
    const Node b = queue.top();
    queue.pop();
    const int joined = static_cast<int>(parent.size());
    parent.push_back(-1);
    parent[a.second] = parent[b.second] = joined;
    queue.emplace(a.first + b.first, joined);
  }
  // A node's parent comes after it, so depths are found from the root down.
  std::vector<int> nodeDepth(parent.size(), 0);
  // The last node is the root and keeps depth 0, so the walk starts just before it. With no used
  // symbol the start is -2 and nothing runs.
  for (int node = static_cast<int>(parent.size()) - 2; node >= 0; --node)
    nodeDepth[node] = nodeDepth[parent[node]] + 1;
  for (std::size_t leaf = 0; leaf < leafSymbol.size() && leafSymbol.size() > 1; ++leaf)
    depths[leafSymbol[leaf]] = static_cast<std::uint8_t>(std::min(nodeDepth[leaf], 255));
  return depths;
}

}  // namespace

std::vector<std::uint16_t> canonicalCodes(std::span<const std::uint8_t> lengths) {
  constexpr int longestCode = 15;
  int countOfLength[longestCode + 1] = {};
  for (const std::uint8_t length : lengths) ++countOfLength[length];
  // Unused symbols must not count, or they would push up the first code of every length.
  countOfLength[0] = 0;
  int next[longestCode + 1] = {};
  // Lengths 2, 1, 3, 3 give first codes 0, 2 and 6 for one, two and three bits; the symbols get
  // 10, 0, 110 and 111, stored reversed as 1, 0, 3 and 7.
  for (int bits = 1, code = 0; bits <= longestCode; ++bits) {
    code = (code + countOfLength[bits - 1]) << 1;
    next[bits] = code;
  }
  std::vector<std::uint16_t> codes(lengths.size(), 0);
  for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol) {
    const int length = lengths[symbol];
    if (!length) continue;
    const int code = next[length]++;
    int reversed = 0;
    for (int bit = 0; bit < length; ++bit) reversed |= ((code >> bit) & 1) << (length - 1 - bit);
    codes[symbol] = static_cast<std::uint16_t>(reversed);
  }
  return codes;
}

// Needs at least one count, and a limit of at most 15 that leaves room for every used symbol,
// since counts that have all come down to 1 flatten no further.
HuffmanCode huffmanCode(std::span<const std::uint32_t> counts, int longest) {
  std::vector<std::uint32_t> flattened(counts.begin(), counts.end());
  for (;;) {
    std::vector<std::uint8_t> lengths = treeDepths(flattened);
    if (*std::max_element(lengths.begin(), lengths.end()) <= longest) {
      std::vector<std::uint16_t> codes = canonicalCodes(lengths);
      return {std::move(lengths), std::move(codes)};
    }
    for (std::uint32_t& count : flattened) count = (count + 1) / 2;  // a used symbol stays used
  }
}

}  // namespace pc
