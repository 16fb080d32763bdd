#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace pc {

// Releases for keys whose terminal reports only presses: each press is let go
// releaseAfterMs later, and a press of the same key before then (the terminal's
// auto-repeat) holds it down longer, as a held key does.
class KeyReleaseTimer {
 public:
  static constexpr int releaseAfterMs = 100;

  void pressed(std::uint8_t scan, std::int64_t nowMs);
  // The scan codes whose release is due at nowMs, in the order of their last press;
  // they are forgotten.
  std::vector<std::uint8_t> due(std::int64_t nowMs);
  std::optional<std::int64_t> nextDueMs() const;

 private:
  struct Pending {
    std::uint8_t scan;
    std::int64_t dueMs;
  };
  std::vector<Pending> pending_;  // in the order of their last press, so by dueMs
};

}  // namespace pc
