#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/hosts/window/key_feed.h"

namespace {

using pc::Keyboard;
using pc::PcKey;
using pc::WindowKeyFeed;

constexpr std::uint8_t escape = 0x01, ctrl = 0x1D, alt = 0x38, shift = 0x2A, f5 = 0x3F;
constexpr PcKey keyA{0x1E, 'a'}, keyB{0x30, 'b'}, escapeKey{escape, 0x1B}, f5Key{f5, 0};

std::string keysIn(const Keyboard& keyboard) {
  std::string keys;
  for (int i = 0; i < keyboard.buffer().size(); ++i) {
    const auto key = keyboard.buffer().at(i);
    keys += std::to_string(key.scan) + ":" + std::to_string(key.character) + " ";
  }
  return keys;
}

using Changes = std::vector<std::pair<int, int>>;

// The feed and the keyboard on a clock in milliseconds, polled each millisecond.
class WindowKeyFeedTest : public ::testing::Test {
 protected:
  // The changes of the port in the next `ms` milliseconds, each with its time.
  Changes run(int ms) {
    Changes changes;
    for (const int end = now_ + ms; now_ < end; ++now_) {
      const std::uint8_t before = keyboard_.port();
      feed_.deliver(keyboard_, now_);
      if (keyboard_.port() != before) changes.emplace_back(now_, keyboard_.port());
    }
    return changes;
  }

  WindowKeyFeed feed_;
  Keyboard keyboard_;
  int now_ = 0;
};

constexpr int shortestCode = WindowKeyFeed::shortestCodeMs,
              shortestPress = WindowKeyFeed::shortestPressMs;

TEST_F(WindowKeyFeedTest, ATapKeepsThePressAtThePortForTheShortestPress) {
  feed_.press(escapeKey);
  feed_.release(escape);
  EXPECT_EQ(run(100), (Changes{{0, escape}, {shortestPress, escape | 0x80}}));
  EXPECT_EQ(keysIn(keyboard_), "1:27 ");
}

TEST_F(WindowKeyFeedTest, KeysTypedFasterThanAPollStayAtThePortInTurn) {
  // a is still held when b goes down: b's press waits only for the code before it.
  feed_.press(keyA);
  feed_.press(keyB);
  feed_.release(keyA.scan);
  feed_.release(keyB.scan);
  EXPECT_EQ(run(200), (Changes{{0, 0x1E},
                               {shortestCode, 0x30},
                               {shortestPress, 0x9E},
                               {shortestCode + shortestPress, 0xB0}}));
  EXPECT_EQ(keysIn(keyboard_), "30:97 48:98 ");
}

TEST_F(WindowKeyFeedTest, AModifierWaitsForTheNextKeyAndThenGoesFirst) {
  feed_.pressModifier(shift);
  EXPECT_TRUE(run(100).empty());
  feed_.press({0x1E, 'A'});
  EXPECT_EQ(run(100), (Changes{{100, shift}, {100 + shortestCode, 0x1E}}));
}

TEST_F(WindowKeyFeedTest, AModifierPressedAndReleasedAloneReachesThePort) {
  feed_.pressModifier(ctrl);
  feed_.release(ctrl);
  EXPECT_EQ(run(100), (Changes{{0, ctrl}, {shortestPress, ctrl | 0x80}}));
}

TEST_F(WindowKeyFeedTest, AWindowKeyAndItsModifiersNeverReachTheKeyboard) {
  feed_.press(keyA);
  feed_.release(keyA.scan);
  run(100);
  // Ctrl+Alt+F5, held long enough to repeat, released in another order.
  feed_.pressModifier(ctrl);
  feed_.pressModifier(alt);
  feed_.takeForWindow(f5);
  feed_.takeForWindow(f5);
  feed_.release(alt);
  feed_.release(f5);
  feed_.release(ctrl);
  EXPECT_TRUE(run(100).empty());
  EXPECT_EQ(keyboard_.port(), 0x9E);
  EXPECT_EQ(keysIn(keyboard_), "30:97 ");
  // With their releases taken too, the same keys reach the keyboard as ever afterwards.
  feed_.pressModifier(ctrl);
  feed_.press(f5Key);
  feed_.release(f5);
  feed_.release(ctrl);
  EXPECT_EQ(run(200), (Changes{{200, ctrl},
                               {200 + shortestCode, f5},
                               {200 + shortestCode + shortestPress, f5 | 0x80},
                               {200 + 2 * shortestCode + shortestPress, ctrl | 0x80}}));
  EXPECT_EQ(keysIn(keyboard_), "30:97 63:0 ");
}

TEST_F(WindowKeyFeedTest, TypedCharactersAndBreaksKeepTheirPlaceInTheQueue) {
  feed_.press(keyA);
  feed_.press(keyB);
  feed_.type(0x82);  // after b, although it changes nothing at the port
  feed_.pressBreak();
  run(1);
  EXPECT_EQ(keysIn(keyboard_), "30:97 ");
  EXPECT_FALSE(keyboard_.takeBreak());
  run(shortestCode);
  EXPECT_EQ(keysIn(keyboard_), "30:97 48:98 0:130 0:0 ");
  EXPECT_TRUE(keyboard_.takeBreak());
}

}  // namespace
