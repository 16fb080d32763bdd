/*
 * Checks the emulated PC keyboard and the tables that map names and characters to its scan codes.
 * A press goes two ways: its code always shows at the port, while a key with a character code is
 * also queued in the buffer that readCharacter empties. The two are independent, so reading one
 * leaves the other alone. Break goes by a flag of its own, taken once, beside the entry it leaves
 * in the buffer.
 */
#include <gtest/gtest.h>

#include "platform/pc/keyboard.h"
#include "platform/pc/scan_codes.h"

namespace pc {
namespace {

TEST(Keyboard, PortShowsTheLastPressOrReleaseCode) {
  Keyboard keyboard;
  EXPECT_EQ(keyboard.port(), 0);
  keyboard.press(0x01, 0x1B);
  EXPECT_EQ(keyboard.port(), 0x01);
  keyboard.release(0x01);
  // A release shows the press code with the top bit set, 0x01 | 0x80.
  EXPECT_EQ(keyboard.port(), 0x81);
  keyboard.press(0x39, 0x20);
  EXPECT_EQ(keyboard.port(), 0x39);
  // Reading the port empties nothing: both keys are still buffered.
  EXPECT_EQ(keyboard.buffer().size(), 2);
}

TEST(Keyboard, AKeyWithoutCharacterIsReadAsZeroThenItsScanCode) {
  Keyboard keyboard;
  keyboard.press(0x48, 0);  // Up
  keyboard.press(0x1E, 'a');
  EXPECT_TRUE(keyboard.keyPressed());
  EXPECT_EQ(keyboard.readCharacter(), 0);
  EXPECT_TRUE(keyboard.keyPressed());  // the held-back scan code counts as a key
  // Up has already left the buffer after its first half was read; the one entry is 'a'. Its scan
  // code must come out before that.
  EXPECT_EQ(keyboard.buffer().size(), 1);
  EXPECT_EQ(keyboard.readCharacter(), 0x48);
  EXPECT_EQ(keyboard.readCharacter(), 'a');
  EXPECT_FALSE(keyboard.keyPressed());
  EXPECT_EQ(keyboard.readCharacter(), std::nullopt);
}

TEST(Keyboard, TheBufferHoldsFifteenKeysAndLosesTheSixteenth) {
  Keyboard keyboard;
  for (int i = 0; i < 15; ++i) EXPECT_TRUE(keyboard.press(0x1E, static_cast<std::uint8_t>('a' + i)));
  // The result tells the caller that the key was lost, and the fifteen already there stay
  // untouched.
  EXPECT_FALSE(keyboard.press(0x1E, 'z'));
  EXPECT_EQ(keyboard.port(), 0x1E);  // the port still sees the key
  for (int i = 0; i < 15; ++i) EXPECT_EQ(keyboard.readCharacter(), 'a' + i);
  EXPECT_FALSE(keyboard.keyPressed());
  // The ring goes on working after wrapping round.
  for (int round = 0; round < 40; ++round) {
    // Forty keys go through one at a time, more than twice the fifteen places, so the ring's ends
    // pass the wrap more than once.
    EXPECT_TRUE(keyboard.press(0x1F, 's'));
    EXPECT_EQ(keyboard.readCharacter(), 's');
  }
}

TEST(Keyboard, KeysWithoutACharacterCodeNeverReachTheBuffer) {
  Keyboard keyboard;
  // No character at all differs from character 0: with 0 the key is buffered, as Up is, with
  // nullopt it reaches the port alone.
  keyboard.press(0x2A, std::nullopt);  // Shift
  EXPECT_EQ(keyboard.port(), 0x2A);
  EXPECT_FALSE(keyboard.keyPressed());
}

TEST(Keyboard, BreakLeavesKeyZeroUntilTakenUnlessIgnored) {
  Keyboard keyboard;
  keyboard.setBreakIgnored(true);
  keyboard.pressBreak();
  EXPECT_FALSE(keyboard.keyPressed());
  // A Break pressed while ignored leaves no trace, so it cannot come up later when Break counts
  // again.
  EXPECT_FALSE(keyboard.takeBreak());
  keyboard.setBreakIgnored(false);
  keyboard.pressBreak();
  EXPECT_TRUE(keyboard.keyPressed());
  EXPECT_EQ(keyboard.buffer().at(0), (BiosKey{0, 0}));
  EXPECT_TRUE(keyboard.takeBreak());
  EXPECT_FALSE(keyboard.takeBreak());
  // Taking the break clears only the flag; the zero key stays in the buffer until it is flushed or
  // read.
  keyboard.flush();
  EXPECT_FALSE(keyboard.keyPressed());
}

TEST(ScanCodes, NamedKeysGiveTheirBiosCodes) {
  struct Case {
    const char* name;
    std::uint8_t scan;
    std::uint8_t character;
    // Of these keys only F11 and F12 expect one; the others expect 0.
    std::uint8_t bufferScan = 0;  // the enhanced BIOS's own code in the buffer
  };
  const Case cases[] = {{"Esc", 0x01, 0x1B},   {"Enter", 0x1C, 0x0D}, {"Space", 0x39, 0x20},
                        {"Backspace", 0x0E, 8}, {"Tab", 0x0F, 9},      {"Up", 0x48, 0},
                        {"Down", 0x50, 0},      {"Left", 0x4B, 0},     {"Right", 0x4D, 0},
                        {"Home", 0x47, 0},      {"End", 0x4F, 0},      {"PgUp", 0x49, 0},
                        {"PgDn", 0x51, 0},      {"Ins", 0x52, 0},      {"Del", 0x53, 0},
                        {"F1", 0x3B, 0},        {"F2", 0x3C, 0},       {"F3", 0x3D, 0},
                        {"F4", 0x3E, 0},        {"F5", 0x3F, 0},       {"F6", 0x40, 0},
                        {"F7", 0x41, 0},        {"F8", 0x42, 0},       {"F9", 0x43, 0},
                        {"F10", 0x44, 0},       {"F11", 0x57, 0, 0x85},
                        {"F12", 0x58, 0, 0x86}};
  for (const auto& c : cases) {
    const auto key = namedKey(c.name);
    ASSERT_TRUE(key) << c.name;
    EXPECT_EQ(key->scan, c.scan) << c.name;
    EXPECT_EQ(key->character, c.character) << c.name;
    EXPECT_EQ(key->bufferScan, c.bufferScan) << c.name;
  }
  EXPECT_FALSE(namedKey("Escape"));
}

TEST(ScanCodes, EveryPrintableAsciiCharacterHasAUsKey) {
  // Stops before 0x7F, which is a control character; going on past it would overflow a signed
  // char.
  for (char c = 0x20; c < 0x7F; ++c) {
    const auto key = usLayoutKey(c);
    ASSERT_TRUE(key) << c;
    EXPECT_EQ(key->character, static_cast<std::uint8_t>(c));
    EXPECT_LT(key->scan, 0x40) << c;
  }
  // Each row's ends, plain and shifted, by the set-1 codes of the US keyboard.
  const std::pair<char, std::uint8_t> keys[] = {
      {'1', 0x02}, {'!', 0x02}, {'0', 0x0B}, {')', 0x0B}, {'=', 0x0D}, {'+', 0x0D},
      {'q', 0x10}, {'Q', 0x10}, {'p', 0x19}, {']', 0x1B}, {'}', 0x1B}, {'{', 0x1A},
      {'a', 0x1E}, {'A', 0x1E}, {'l', 0x26}, {'"', 0x28}, {'`', 0x29}, {'~', 0x29},
      {'\\', 0x2B}, {'|', 0x2B}, {'z', 0x2C}, {'Z', 0x2C}, {'m', 0x32}, {'/', 0x35},
      {'?', 0x35}};
  for (const auto& [character, scan] : keys) EXPECT_EQ(usLayoutKey(character)->scan, scan) << character;
  // Enter gives 0x0D, so a line feed belongs to no key.
  EXPECT_FALSE(usLayoutKey('\n'));
}

}  // namespace
}  // namespace pc
