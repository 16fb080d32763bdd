/*
 * The delay is the same for every key, so appending keeps the list sorted by due time while the
 * caller's clock never runs back; due and nextDueMs rely on that.
 */
#include "platform/hosts/terminal/key_releases.h"

#include <algorithm>

namespace pc {

void KeyReleaseTimer::pressed(std::uint8_t scan, std::int64_t nowMs) {
  // Pressed at 0 and again at 60, a key is released once, at 160.
  std::erase_if(pending_, [scan](const Pending& key) { return key.scan == scan; });
  pending_.push_back({scan, nowMs + releaseAfterMs});
}

std::vector<std::uint8_t> KeyReleaseTimer::due(std::int64_t nowMs) {
  const auto firstLater = std::find_if(pending_.begin(), pending_.end(),
                                       [nowMs](const Pending& key) { return key.dueMs > nowMs; });
  std::vector<std::uint8_t> scans;
  for (auto key = pending_.begin(); key != firstLater; ++key) scans.push_back(key->scan);
  pending_.erase(pending_.begin(), firstLater);
  return scans;
}

std::optional<std::int64_t> KeyReleaseTimer::nextDueMs() const {
  if (pending_.empty()) return std::nullopt;
  return pending_.front().dueMs;
}

}  // namespace pc
