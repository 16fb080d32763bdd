#pragma once

#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/pc/scan_codes.h"

namespace pc {

// The key script: keys fed to the keyboard as if typed.
//   a printable character  press and release of its key (US layout), its code page 437
//                          code in the key buffer; a character no US key types goes to
//                          the buffer alone
//   {Name} {Name down} {Name up}   a named key (pc/scan_codes.h), or {Break}: Ctrl-Break
//   {{                     types {
//   @N                     holds the rest of the script until frame N has been shown
struct KeyPress {
  PcKey key;
};
struct KeyRelease {
  std::uint8_t scan;
};
struct KeyTyped {  // a character without a key of its own
  std::uint8_t character;
};
struct BreakPress {};
struct HoldUntilFrame {
  std::uint64_t frame;
};

using KeyScriptEvent = std::variant<KeyPress, KeyRelease, KeyTyped, BreakPress, HoldUntilFrame>;

class KeyScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws KeyScriptError naming the offending place.
std::vector<KeyScriptEvent> parseKeyScript(std::string_view script);

}  // namespace pc
