#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

#include "platform/hosts/terminal/input_decoder.h"
#include "platform/pc/keyboard.h"

namespace pc {

// The keys decoded from the terminal on their way to the keyboard, in the order they
// came. A key for the BIOS buffer waits while the buffer is full, so that a paste arrives
// whole however fast the terminal sends it; unless the program takes no key for
// fullBufferWaitMs: then it is not reading its buffer (springlit), and the keys go on as
// a person's would, the port seeing each and the buffer keeping what fits. At most
// maxWaiting keys wait; more are dropped.
class TerminalKeyQueue {
 public:
  static constexpr int fullBufferWaitMs = 300;
  static constexpr std::size_t maxWaiting = 4096;

  void add(const TerminalKeyEvent& event);
  // Hands on, in order, every key that may go at nowMs.
  void deliver(const Keyboard& keyboard, std::int64_t nowMs,
               const std::function<void(const TerminalKeyEvent&)>& apply);
  // When the keys waiting for room go on regardless; none while none wait.
  std::optional<std::int64_t> deadlineMs() const;

 private:
  std::deque<TerminalKeyEvent> waiting_;
  std::optional<std::int64_t> fullSinceMs_;  // since when the first key has waited for room
};

}  // namespace pc
