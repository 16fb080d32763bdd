/*
 * Checks the path of a key script from text to the emulated keyboard. The parser turns the text
 * into a list of events or throws an error that names the offending character; the feeder then
 * plays the list into a Keyboard, called again with the current frame number. It stops at a hold
 * whose frame has not come and at a full buffer, and goes on from there at the next call.
 */
#include <gtest/gtest.h>

#include "platform/automation/key_script.h"
#include "platform/automation/key_script_feeder.h"

namespace pc {
namespace {

// Events in a compact form: "+01" press, "-01" release, "t81" typed, "B" break, "@5" hold.
std::string describe(const std::vector<KeyScriptEvent>& events) {
  std::string out;
  char text[16];
  for (const auto& event : events) {
    // The last branch takes what is left, a hold; std::get would throw on any other kind. Only the
    // scan code of a press is written, so 'a' and 'A' look alike here.
    if (const auto* p = std::get_if<KeyPress>(&event)) std::snprintf(text, sizeof text, "+%02x ", p->key.scan);
    else if (const auto* r = std::get_if<KeyRelease>(&event)) std::snprintf(text, sizeof text, "-%02x ", r->scan);
    else if (const auto* t = std::get_if<KeyTyped>(&event)) std::snprintf(text, sizeof text, "t%02x ", t->character);
    else if (std::holds_alternative<BreakPress>(event)) std::snprintf(text, sizeof text, "B ");
    else std::snprintf(text, sizeof text, "@%llu ", static_cast<unsigned long long>(std::get<HoldUntilFrame>(event).frame));
    out += text;
  }
  return out;
}

TEST(KeyScript, ParsesEachForm) {
  struct Case {
    const char* script;
    const char* events;
  };
  const Case cases[] = {
      {"a", "+1e -1e "},
      {"A1", "+1e -1e +02 -02 "},
      {"{Esc}", "+01 -01 "},
      {"{Esc down}", "+01 "},
      {"{Esc up}", "-01 "},
      {"@300{Esc down}", "@300 +01 "},
      {"{{", "+1a -1a "},
      {"}", "+1b -1b "},
      {"@", "+03 -03 "},
      {"{Break}", "B "},
      {"\xC3\xBC", "t81 "},  // ü: no US key, code page 437 0x81
      {"x@2y", "+2d -2d @2 +15 -15 "},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(describe(parseKeyScript(c.script)), c.events) << c.script;
}

TEST(KeyScript, RejectsWhatCannotBeTypedAndPointsAtIt) {
  struct Case {
    const char* script;
    int character;  // counted in characters from 1
  };
  // Positions count characters, not bytes: in "\xC3\xBC\xFF" the bad byte is the third, but the
  // second character.
  const Case cases[] = {
      {"{Esc", 1},
      {"ab{Escape}", 3},
      {"{Break down}", 1},
      {"\n", 1},
      {"\xC3", 1},                      // a sequence cut short
      {"a\x81", 2},                     // a continuation byte alone
      {"abc\xE2\x82\xAC", 4},           // a character without a code page 437 code
      {"\xC3\xBC\xFF", 2},
      {"\xC1\x81", 1},                  // 'A' in two bytes: overlong
      {"\xE0\x80\x80", 1},              // overlong
      {"\xED\xA0\x80", 1},              // a surrogate
      {"\xF4\x90\x80\x80", 1},          // beyond U+10FFFF
      {"\xC3\xBC\xC3\xBC@99999999999999999999999", 3},
  };
  for (const auto& c : cases) {
    try {
      parseKeyScript(c.script);
      ADD_FAILURE() << c.script << " was accepted";
    } catch (const KeyScriptError& error) {
      EXPECT_TRUE(std::string(error.what()).ends_with(" at character " + std::to_string(c.character)))
          << c.script << ": " << error.what();
    }
  }
}

TEST(KeyScriptFeeder, DeliversEverythingUpToAHoldAtOnce) {
  Keyboard keyboard;
  KeyScriptFeeder feeder(parseKeyScript("@3{Esc down}{Esc up}x"));
  feeder.feed(keyboard, 2);
  EXPECT_EQ(keyboard.port(), 0);
  // Stalled, because nothing can happen before frame 3.
  EXPECT_TRUE(feeder.stalled(2));
  feeder.feed(keyboard, 3);
  // The port shows the last event, the release of x, while the buffer holds only the two presses,
  // Esc and x.
  EXPECT_EQ(keyboard.port(), 0x2D | 0x80);
  EXPECT_EQ(keyboard.buffer().size(), 2);
  EXPECT_TRUE(feeder.stalled(3));  // finished
}

TEST(KeyScriptFeeder, AKeyWaitsForRoomInAFullBuffer) {
  Keyboard keyboard;
  KeyScriptFeeder feeder(parseKeyScript("abcdefghijklmnopqrst"));
  feeder.feed(keyboard, 0);
  EXPECT_EQ(keyboard.buffer().size(), 15);
  // Fifteen of the twenty letters fit. The feeder is not stalled, as reading a key is enough to
  // let it go on.
  EXPECT_FALSE(feeder.stalled(0));
  std::string read;
  while (keyboard.keyPressed()) {
    read += static_cast<char>(*keyboard.readCharacter());
    // Each read frees one place for the next letter; a letter dropped at the full buffer would be
    // missing from the text.
    feeder.feed(keyboard, 0);
  }
  EXPECT_EQ(read, "abcdefghijklmnopqrst");
}

}  // namespace
}  // namespace pc
