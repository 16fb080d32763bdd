#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/automation/key_script.h"
#include "platform/pc/keyboard.h"

namespace pc {

// Types a key script into the keyboard: every event up to the next hold whose frame has
// not been shown yet. A key that would type into a full key buffer waits, as a typist
// would, until the program has read a key.
class KeyScriptFeeder {
 public:
  explicit KeyScriptFeeder(std::vector<KeyScriptEvent> events) : events_(std::move(events)) {}

  void feed(Keyboard& keyboard, std::uint64_t framesShown);
  // Nothing more can be typed until more frames are shown (or ever, when finished).
  bool stalled(std::uint64_t framesShown) const;

 private:
  bool deliver(const KeyScriptEvent& event, Keyboard& keyboard);  // false: must wait

  std::vector<KeyScriptEvent> events_;
  std::size_t next_ = 0;
};

}  // namespace pc
