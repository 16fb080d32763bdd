/*
 * Checks the code page 437 conversions both ways: the round trip shows that no two codes share a
 * character, the pinned entries that the characters are right.
 */
#include "platform/pc/cp437.h"

#include <gtest/gtest.h>

namespace {

TEST(Cp437, EveryCodeRoundTripsThroughUnicode) {
  for (int code = 0; code < 256; ++code) {
    auto back = pc::unicodeToCp437(pc::cp437ToUnicode(static_cast<std::uint8_t>(code)));
    ASSERT_TRUE(back.has_value()) << code;
    EXPECT_EQ(*back, code);
  }
}

TEST(Cp437, PinnedEntries) {
  struct Entry {
    std::uint8_t code;
    char32_t unicode;
  };
  for (auto [code, unicode] : {Entry{0x01, U'☺'}, Entry{0x41, U'A'}, Entry{0x7F, U'⌂'},
                               Entry{0x81, U'ü'}, Entry{0x84, U'ä'}, Entry{0x94, U'ö'},
                               Entry{0xB0, U'░'}, Entry{0xDB, U'█'}, Entry{0xE1, U'ß'},
                               Entry{0xFF, U'\u00A0'}}) {
    EXPECT_EQ(pc::cp437ToUnicode(code), unicode) << int(code);
  }
}

TEST(Cp437, ControlCharactersAreTheirOwnCodes) {
  // A code here can have two characters: U+0001 and ☺ both give 0x01, which itself converts to ☺.
  for (char32_t c = 0; c < 0x20; ++c) EXPECT_EQ(pc::unicodeToCp437(c), c);
  EXPECT_EQ(pc::unicodeToCp437(U'☺'), 0x01);
  EXPECT_EQ(pc::unicodeToCp437(U'▼'), 0x1F);
}

TEST(Cp437, CharactersOutsideTheCodePageHaveNoCode) {
  // U+007F has no code because 0x7F is ⌂.
  for (char32_t c : {U'€', U'\u007F', U'\u0100', U'😀'}) EXPECT_FALSE(pc::unicodeToCp437(c));
}

TEST(Cp437, ConvertsToUtf8) {
  // Split in two because the hex escape would otherwise take in the b and e as digits.
  EXPECT_EQ(pc::cp437ToUtf8("\x81" "ber"), "über");
  EXPECT_EQ(pc::cp437ToUtf8("\xC9\xCD\xBB \x01"), "╔═╗ ☺");
  EXPECT_EQ(pc::cp437ToUtf8(""), "");
}

}  // namespace
