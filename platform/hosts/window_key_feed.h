#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <deque>
#include <limits>

#include "platform/keyboard.h"
#include "platform/scan_codes.h"

namespace pc {

// The window's keys on their way to the emulated keyboard, in the order they came.
//
// Two things stand between a key event and the keyboard. A release reaches the port
// no sooner than shortestPressMs after its press did, so a program that polls the port
// once a frame sees even a synthetic tap (press and release in the same instant). And
// Ctrl and Alt are held back until the next key tells whether they start one of the
// window's own keys (Alt+Enter, Ctrl+F5): the window takes those whole, and the program
// sees nothing of them.
class WindowKeyFeed {
 public:
  static constexpr std::int64_t shortestPressMs = 50;

  WindowKeyFeed() { pressDeliveredMs_.fill(std::numeric_limits<std::int64_t>::min() / 2); }

  void press(const PcKey& key);
  void pressModifier(std::uint8_t scan);  // Ctrl or Alt
  void release(std::uint8_t scan);
  void type(std::uint8_t character);      // a character without a key of its own
  void pressBreak();
  // The key `scan` just went down as one of the window's keys: it and the Ctrl and Alt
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
  std::bitset<128> takenForWindow_;
};

}  // namespace pc
