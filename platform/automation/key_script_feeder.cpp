/*
 * Delivers events in order from next_, which moves on only once an event has been taken, so a
 * later feed() resumes at the one that had to wait.
 */
#include "platform/automation/key_script_feeder.h"

namespace pc {

void KeyScriptFeeder::feed(Keyboard& keyboard, std::uint64_t framesShown) {
  while (next_ < events_.size()) {
    const auto& event = events_[next_];
    if (const auto* hold = std::get_if<HoldUntilFrame>(&event)) {
      if (framesShown < hold->frame) return;
    } else if (!deliver(event, keyboard)) {
      return;
    }
    ++next_;
  }
}

bool KeyScriptFeeder::deliver(const KeyScriptEvent& event, Keyboard& keyboard) {
  if (const auto* press = std::get_if<KeyPress>(&event)) {
    // Tested before the press, so a waiting key is not pressed twice; a key without a character
    // needs no room.
    if (press->key.character && keyboard.bufferFull()) return false;
    keyboard.press(press->key.scan, press->key.character, press->key.bufferScan);
  } else if (const auto* release = std::get_if<KeyRelease>(&event)) {
    keyboard.release(release->scan);
  } else if (const auto* typed = std::get_if<KeyTyped>(&event)) {
    if (keyboard.bufferFull()) return false;
    keyboard.type(typed->character);
  } else if (std::holds_alternative<BreakPress>(event)) {
    keyboard.pressBreak();
  }
  return true;
}

// A full buffer is not a stall: the program can make room without a new frame.
bool KeyScriptFeeder::stalled(std::uint64_t framesShown) const {
  if (next_ >= events_.size()) return true;
  const auto* hold = std::get_if<HoldUntilFrame>(&events_[next_]);
  return hold && framesShown < hold->frame;
}

}  // namespace pc
