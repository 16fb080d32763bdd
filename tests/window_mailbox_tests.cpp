/*
 * Checks the exchange between a program thread and a window thread. Screens travel one way, where
 * a new post displaces one not yet collected and hands it back to the poster. Input travels the
 * other way and piles up in order, across batches, until one call takes it all. Both waits take an
 * absolute deadline, so a test that ends before a distant one proves a wake-up, not a timeout.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/hosts/window/mailbox.h"

namespace {

using pc::AdapterSnapshot;
using pc::WindowInput;
using pc::WindowMailbox;
using Kind = WindowInput::Kind;
using namespace std::chrono_literals;

std::unique_ptr<AdapterSnapshot> screenInMode(int mode) {
  auto screen = std::make_unique<AdapterSnapshot>();
  screen->adapter.setMode(mode);
  return screen;
}

// Far enough off that reaching it means the wake-up was lost.
WindowMailbox::Clock::time_point farOff() { return WindowMailbox::Clock::now() + 60s; }

TEST(WindowMailbox, TheWindowGetsOnlyTheScreenFinishedLast) {
  WindowMailbox mailbox;
  EXPECT_FALSE(mailbox.postScreen(screenInMode(0x03)));
  const auto replaced = mailbox.postScreen(screenInMode(0x13));
  ASSERT_TRUE(replaced);  // back to the program, for its next post
  EXPECT_EQ(replaced->adapter.mode(), 0x03);
  const auto delivery = mailbox.waitForScreen(farOff());
  ASSERT_TRUE(delivery.screen);
  EXPECT_EQ(delivery.screen->adapter.mode(), 0x13);
  EXPECT_FALSE(delivery.finished);
  // The earlier wait took the screen out, so this one runs to its deadline and returns none.
  EXPECT_FALSE(mailbox.waitForScreen(WindowMailbox::Clock::now() + 1ms).screen);
}

TEST(WindowMailbox, FinishingBringsTheScreenPostedLastAndWakesTheWindow) {
  WindowMailbox mailbox;
  mailbox.postScreen(screenInMode(0x13));
  mailbox.finish();
  const auto last = mailbox.waitForScreen(farOff());
  ASSERT_TRUE(last.screen);
  EXPECT_EQ(last.screen->adapter.mode(), 0x13);
  EXPECT_TRUE(last.finished);

  WindowMailbox waiting;
  std::thread program([&] {
    // Gives the main thread time to block first, so that finish has a waiter to wake.
    std::this_thread::sleep_for(10ms);
    waiting.finish();
  });
  const auto deadline = farOff();
  EXPECT_TRUE(waiting.waitForScreen(deadline).finished);
  EXPECT_LT(WindowMailbox::Clock::now(), deadline);
  program.join();
}

TEST(WindowMailbox, InputReachesTheProgramInOrderAndWakesItsWait) {
  WindowMailbox mailbox;
  std::thread window([&] {
    std::vector<WindowInput> first{{Kind::press, {0x1E, 'a'}}, {Kind::release, {0x1E, {}}}};
    std::this_thread::sleep_for(10ms);
    mailbox.postInput(first);
    // Posting leaves the caller's vector empty.
    EXPECT_TRUE(first.empty());
    std::vector<WindowInput> second{{Kind::screenshot}};
    mailbox.postInput(second);
  });
  const auto deadline = farOff();
  mailbox.waitForInput(deadline);
  EXPECT_LT(WindowMailbox::Clock::now(), deadline);
  // The first wait can return after the first batch alone; joining ensures the second is in too,
  // making 2 + 1 = 3 inputs.
  window.join();
  mailbox.waitForInput(deadline);  // input is waiting: at once
  const auto inputs = mailbox.takeInput();
  ASSERT_EQ(inputs.size(), 3u);
  EXPECT_EQ(inputs[0].kind, Kind::press);
  EXPECT_EQ(inputs[0].key.character, 'a');
  EXPECT_EQ(inputs[1].kind, Kind::release);
  EXPECT_EQ(inputs[2].kind, Kind::screenshot);
  EXPECT_TRUE(mailbox.takeInput().empty());
}

}  // namespace
