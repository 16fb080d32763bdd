/*
 * Looks up keys in two constant tables, by name or by the ASCII character typed. Both lookups give
 * nullopt when nothing matches. A result carries the values that Keyboard::press takes, in the
 * same order.
 */
#include "platform/pc/scan_codes.h"

#include <cstring>

namespace pc {
namespace {

struct NamedKey {
  std::string_view name;
  PcKey key;
};

// A present 0, unlike an empty optional, still makes Keyboard::press queue a key, which
// readCharacter returns as 0 and then the scan code.
constexpr std::uint8_t noCharacter = 0;

constexpr NamedKey namedKeys[] = {
    {"Esc", {0x01, 0x1B}},        {"Enter", {0x1C, 0x0D}},     {"Space", {0x39, 0x20}},
    {"Backspace", {0x0E, 0x08}},  {"Tab", {0x0F, 0x09}},       {"Up", {0x48, noCharacter}},
    {"Down", {0x50, noCharacter}}, {"Left", {0x4B, noCharacter}}, {"Right", {0x4D, noCharacter}},
    {"Home", {0x47, noCharacter}}, {"End", {0x4F, noCharacter}},  {"PgUp", {0x49, noCharacter}},
    {"PgDn", {0x51, noCharacter}}, {"Ins", {0x52, noCharacter}},  {"Del", {0x53, noCharacter}},
    {"F1", {0x3B, noCharacter}},  {"F2", {0x3C, noCharacter}},  {"F3", {0x3D, noCharacter}},
    {"F4", {0x3E, noCharacter}},  {"F5", {0x3F, noCharacter}},  {"F6", {0x40, noCharacter}},
    {"F7", {0x41, noCharacter}},  {"F8", {0x42, noCharacter}},  {"F9", {0x43, noCharacter}},
    {"F10", {0x44, noCharacter}}, {"F11", {0x57, noCharacter, 0x85}},
    {"F12", {0x58, noCharacter, 0x86}},
};

// Set-1 scan codes of the US layout's typing keys, by row: each character's unshifted
// and shifted forms share one key.
struct LayoutRow {
  std::uint8_t firstScan;
  const char* plain;
  const char* shifted;
};

// A scan code is firstScan plus the column, so characters must stay in key order and both strings
// must line up: 'S' is column 1 of row 0x1E, giving 0x1F.
constexpr LayoutRow layoutRows[] = {
    {0x02, "1234567890-=", "!@#$%^&*()_+"},
    {0x10, "qwertyuiop[]", "QWERTYUIOP{}"},
    {0x1E, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
    {0x2B, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
};

}  // namespace

std::optional<PcKey> namedKey(std::string_view name) {
  for (const auto& entry : namedKeys)
    if (entry.name == name) return entry.key;
  return std::nullopt;
}

std::optional<PcKey> usLayoutKey(char character) {
  if (character == ' ') return PcKey{0x39, 0x20};
  const auto code = static_cast<std::uint8_t>(character);
  for (const auto& row : layoutRows) {
    for (const char* keys : {row.plain, row.shifted}) {
      // strchr also matches the terminator, so '\0' is ruled out; it would otherwise get a scan
      // code past the row's end.
      if (const char* at = std::strchr(keys, character); at && character != '\0')
        return PcKey{static_cast<std::uint8_t>(row.firstScan + (at - keys)), code};
    }
  }
  return std::nullopt;
}

}  // namespace pc
