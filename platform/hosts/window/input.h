#pragma once

#include "platform/pc/scan_codes.h"

namespace pc {

// The exit code of a program whose window was closed (or whose display went away).
constexpr int windowClosedExitCode = 0;

// One thing the window's user did, decoded on the window's thread: the keys as the key
// feed takes them, and the window's own requests.
struct WindowInput {
  enum class Kind {
    press,             // key
    pressModifier,     // key.scan: Ctrl, Alt or Shift
    release,           // key.scan
    type,              // key.character, a character without a key of its own
    pressBreak,
    takeForWindow,     // key.scan went down as one of the window's keys
    toggleFullscreen,  // the window's thread acts on this one itself
    screenshot,
    toggleRecording,
    slowDown,          // the emulated PC's slowdown one step up
    speedUp,           // and down
    close,
    displayLost,       // the window's thread has said so on standard error
  };
  Kind kind;
  PcKey key{0, std::nullopt};
};

}  // namespace pc
