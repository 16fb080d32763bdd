#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "platform/hosts/window/set1_scan_codes_sdl.h"
#include "platform/pc/scan_codes.h"

namespace {

using pc::set1KeyOf;

// Every key of the US layout's typing rows, found by SDL's name for it, gives the scan
// code the key script types the character with.
TEST(Set1ScanCodes, TheTypingKeysAgreeWithTheUsLayout) {
  for (const char character : std::string("1234567890-=qwertyuiop[]asdfghjkl;'`\\zxcvbnm,./ ")) {
    const std::string name =
        character == ' ' ? "Space" : std::string(1, static_cast<char>(std::toupper(character)));
    const SDL_Scancode scancode = SDL_GetScancodeFromName(name.c_str());
    ASSERT_NE(scancode, SDL_SCANCODE_UNKNOWN) << name;
    const auto key = set1KeyOf(scancode);
    ASSERT_TRUE(key) << name;
    EXPECT_EQ(key->scan, pc::usLayoutKey(character)->scan) << name;
    EXPECT_TRUE(key->named.empty()) << name;
  }
}

// The keys with fixed BIOS codes are all there, under the names of the scan-code table,
// with its codes.
TEST(Set1ScanCodes, TheNamedKeysAgreeWithTheScanCodeTable) {
  const std::pair<const char*, const char*> keys[] = {
      {"Escape", "Esc"}, {"Return", "Enter"}, {"Keypad Enter", "Enter"},
      {"Backspace", "Backspace"}, {"Tab", "Tab"}, {"Up", "Up"}, {"Down", "Down"},
      {"Left", "Left"}, {"Right", "Right"}, {"Home", "Home"}, {"End", "End"}, {"PageUp", "PgUp"},
      {"PageDown", "PgDn"}, {"Insert", "Ins"}, {"Delete", "Del"}, {"F1", "F1"}, {"F2", "F2"},
      {"F3", "F3"}, {"F4", "F4"}, {"F5", "F5"}, {"F6", "F6"}, {"F7", "F7"}, {"F8", "F8"},
      {"F9", "F9"}, {"F10", "F10"}, {"F11", "F11"}, {"F12", "F12"},
  };
  for (const auto& [sdlName, tableName] : keys) {
    const auto key = set1KeyOf(SDL_GetScancodeFromName(sdlName));
    ASSERT_TRUE(key) << sdlName;
    EXPECT_EQ(key->named, tableName) << sdlName;
    EXPECT_EQ(key->scan, pc::namedKey(tableName)->scan) << sdlName;
  }
}

TEST(Set1ScanCodes, KeysThePcKeyboardLacksHaveNoCode) {
  for (const SDL_Scancode scancode : {SDL_SCANCODE_UNKNOWN, SDL_SCANCODE_F13, SDL_SCANCODE_MUTE,
                                      SDL_SCANCODE_PAUSE, SDL_NUM_SCANCODES})
    EXPECT_FALSE(set1KeyOf(scancode)) << scancode;
}

}  // namespace
