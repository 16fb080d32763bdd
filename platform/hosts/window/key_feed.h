#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <deque>
#include <limits>

#include "platform/pc/keyboard.h"
#include "platform/pc/scan_codes.h"

namespace pc {

// The window's keys on their way to the emulated keyboard, in the order they came.
//
// Two things stand between a key event and the keyboard. Each code stays at the port
// for a while, so that a program that polls the port once a frame sees every one, even
// of keys typed faster than that or of a synthetic tap (press and release in the same
// instant): a release comes no sooner than shortestPressMs after its press, any code no
// sooner than shortestCodeMs after the one before. And Ctrl, Alt and Shift are held back
// until the next key tells whether they start one of the window's own keys (Alt+Enter,
// Ctrl+F5): the window takes those whole, and the program sees nothing of them.
class WindowKeyFeed {
 public:
  static constexpr std::int64_t shortestPressMs = 50;
  static constexpr std::int64_t shortestCodeMs = 20;

  WindowKeyFeed() { pressDeliveredMs_.fill(std::numeric_limits<std::int64_t>::min() / 2); }

  void press(const PcKey& key);
  void pressModifier(std::uint8_t scan);  // Ctrl, Alt or Shift
  void release(std::uint8_t scan);
  void type(std::uint8_t character);      // a character without a key of its own
  void pressBreak();
  // The key `scan` just went down as one of the window's keys: it and the modifiers
  // held back for it never reach the keyboard, nor do their releases.
  void takeForWindow(std::uint8_t scan);

  // Passes on what is due at nowMs (a steady clock in milliseconds).
  void deliver(Keyboard& keyboard, std::int64_t nowMs);

 private:
  enum class Kind { press, release, type, breakKey };
  struct Event {
    Kind kind;
    PcKey key;
    bool heldBack = false;
  };

  void releaseHeldBack();

  std::deque<Event> events_;
  std::array<std::int64_t, 128> pressDeliveredMs_{};
  std::int64_t portChangedMs_ = std::numeric_limits<std::int64_t>::min() / 2;
  std::bitset<128> takenForWindow_;
};

}  // namespace pc
