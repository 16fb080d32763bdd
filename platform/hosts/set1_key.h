#pragma once

#include <cstdint>
#include <string_view>

namespace pc {

// A physical key of the host's keyboard as a key of the PC's: the set-1 code its press
// leaves at port 0x60 (for the keys sent with an 0xE0 prefix, the code after it), and
// for the keys the BIOS gives fixed codes (Enter, Escape, the arrows, F1...) the name
// under which the scan-code table keeps them.
struct Set1Key {
  std::uint8_t scan;
  std::string_view named;  // empty: the key types whatever the layout makes of it
};

}  // namespace pc
