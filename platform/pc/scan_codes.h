#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace pc {

// A key of the PC keyboard: its set-1 scan code and the character code the BIOS stores
// for it (none for keys that type nothing, such as Shift; 0 for keys read as 0 followed
// by their scan code, such as the arrows).
struct PcKey {
  std::uint8_t scan;
  std::optional<std::uint8_t> character;
  // Keys whose buffer entry differs from the port's code (F11, F12 of the enhanced BIOS).
  std::uint8_t bufferScan = 0;
};

// The named keys of the key script: Esc, Enter, Space, Backspace, Tab, the cursor block,
// F1 to F12.
std::optional<PcKey> namedKey(std::string_view name);

// The key that types an ASCII character on a US layout (shifted or not).
std::optional<PcKey> usLayoutKey(char character);

}  // namespace pc
