/*
 * Queues the window's keys and hands them to the emulated keyboard strictly in order. Whatever is
 * held back or not yet due at the front stops everything behind it until a later call, so deliver
 * has to be called again and again. A following key, release, character or break frees the
 * held-back modifiers; a window key takes them out of the queue instead.
 */
#include "platform/hosts/window/key_feed.h"

namespace pc {

void WindowKeyFeed::releaseHeldBack() {
  for (auto& event : events_) event.heldBack = false;
}

void WindowKeyFeed::press(const PcKey& key) {
  releaseHeldBack();
  events_.push_back({Kind::press, key});
}

void WindowKeyFeed::pressModifier(std::uint8_t scan) {
  events_.push_back({Kind::press, {scan, std::nullopt}, true});
}

void WindowKeyFeed::release(std::uint8_t scan) {
  scan &= 0x7F;
  if (takenForWindow_[scan]) {
    takenForWindow_[scan] = false;
    return;
  }
  releaseHeldBack();
  events_.push_back({Kind::release, {scan, std::nullopt}});
}

void WindowKeyFeed::type(std::uint8_t character) {
  releaseHeldBack();
  events_.push_back({Kind::type, {0, character}});
}

void WindowKeyFeed::pressBreak() {
  releaseHeldBack();
  events_.push_back({Kind::breakKey, {0, std::nullopt}});
}

void WindowKeyFeed::takeForWindow(std::uint8_t scan) {
  // Marked before they are erased, while their scan codes are still known, so that their releases
  // are dropped later.
  for (const auto& event : events_)
    if (event.heldBack) takenForWindow_[event.key.scan & 0x7F] = true;
  std::erase_if(events_, [](const Event& event) { return event.heldBack; });
  takenForWindow_[scan & 0x7F] = true;
}

void WindowKeyFeed::deliver(Keyboard& keyboard, std::int64_t nowMs) {
  while (!events_.empty()) {
    const Event& event = events_.front();
    if (event.heldBack) return;
    const std::uint8_t scan = event.key.scan & 0x7F;
    const bool changesPort = event.kind == Kind::press || event.kind == Kind::release;
    if (changesPort && nowMs - portChangedMs_ < shortestCodeMs) return;
    switch (event.kind) {
      case Kind::press:
        keyboard.press(scan, event.key.character, event.key.bufferScan);
        pressDeliveredMs_[scan] = nowMs;
        break;
      case Kind::release:
        // For a tap whose press is delivered at 100 ms, the release waits until 150, and the next
        // code until 170.
        if (nowMs - pressDeliveredMs_[scan] < shortestPressMs) return;
        keyboard.release(scan);
        break;
      case Kind::type:
        keyboard.type(*event.key.character);
        break;
      case Kind::breakKey:
        keyboard.pressBreak();
        break;
    }
    if (changesPort) portChangedMs_ = nowMs;
    events_.pop_front();
  }
}

}  // namespace pc
