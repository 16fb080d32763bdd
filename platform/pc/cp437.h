#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Code page 437, the PC's character set: every code, 0x01-0x1F and 0x7F included, is a
// graphic character on the text screen.
namespace pc {

char32_t cp437ToUnicode(std::uint8_t code);

std::string cp437ToUtf8(std::string_view cp437);

// The code of a typed character. A control character U+0000-U+001F is its own code;
// the graphic characters of codes 0x01-0x1F map back to those codes as well.
std::optional<std::uint8_t> unicodeToCp437(char32_t character);

}  // namespace pc
