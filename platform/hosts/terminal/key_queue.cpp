/*
 * Keys leave strictly from the front: deliver stops at the first one that needs a place in a full
 * BIOS buffer, so later keys that need none wait behind it too.
 */
#include "platform/hosts/terminal/key_queue.h"

namespace pc {
namespace {

bool goesToTheBuffer(const TerminalKeyEvent& event) {
  return event.kind == TerminalKeyEvent::Kind::typed ||
         (event.kind == TerminalKeyEvent::Kind::press && event.key.character);
}

}  // namespace

void TerminalKeyQueue::add(const TerminalKeyEvent& event) {
  if (waiting_.size() < maxWaiting) waiting_.push_back(event);
}

void TerminalKeyQueue::deliver(const Keyboard& keyboard, std::int64_t nowMs,
                               const std::function<void(const TerminalKeyEvent&)>& apply) {
  // Settled once, before the loop: with the wait begun at 1000, a call at 1300 or later hands on
  // the whole queue, full buffer or not.
  const bool overrun = fullSinceMs_ && nowMs >= *fullSinceMs_ + fullBufferWaitMs;
  while (!waiting_.empty()) {
    const TerminalKeyEvent event = waiting_.front();
    if (!keyboard.bufferFull()) fullSinceMs_.reset();  // the program has made room: it reads
    if (goesToTheBuffer(event) && keyboard.bufferFull() && !overrun) {
      if (!fullSinceMs_) fullSinceMs_ = nowMs;
      return;
    }
    waiting_.pop_front();
    apply(event);
  }
  fullSinceMs_.reset();
}

std::optional<std::int64_t> TerminalKeyQueue::deadlineMs() const {
  if (!fullSinceMs_) return std::nullopt;
  return *fullSinceMs_ + fullBufferWaitMs;
}

}  // namespace pc
