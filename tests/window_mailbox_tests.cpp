#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/hosts/window_mailbox.h"

namespace {

using pc::ScreenImage;
using pc::WindowInput;
using pc::WindowMailbox;
using Kind = WindowInput::Kind;
using namespace std::chrono_literals;

ScreenImage picture(int width) {
  ScreenImage image;
  image.width = width;
  return image;
}

// Far enough off that reaching it means the wake-up was lost.
WindowMailbox::Clock::time_point farOff() { return WindowMailbox::Clock::now() + 60s; }

TEST(WindowMailbox, TheWindowGetsOnlyThePictureFinishedLast) {
  WindowMailbox mailbox;
  mailbox.postPicture(picture(1));
  mailbox.postPicture(picture(2));
  const auto delivery = mailbox.waitForPicture(farOff());
  ASSERT_TRUE(delivery.picture);
  EXPECT_EQ(delivery.picture->width, 2);
  EXPECT_FALSE(delivery.finished);
  EXPECT_FALSE(mailbox.waitForPicture(WindowMailbox::Clock::now() + 1ms).picture);
}

TEST(WindowMailbox, FinishingBringsThePicturePostedLastAndWakesTheWindow) {
  WindowMailbox mailbox;
  mailbox.postPicture(picture(3));
  mailbox.finish();
  const auto last = mailbox.waitForPicture(farOff());
  ASSERT_TRUE(last.picture);
  EXPECT_EQ(last.picture->width, 3);
  EXPECT_TRUE(last.finished);

  WindowMailbox waiting;
  std::thread program([&] {
    std::this_thread::sleep_for(10ms);
    waiting.finish();
  });
  const auto deadline = farOff();
  EXPECT_TRUE(waiting.waitForPicture(deadline).finished);
  EXPECT_LT(WindowMailbox::Clock::now(), deadline);
  program.join();
}

TEST(WindowMailbox, InputReachesTheProgramInOrderAndWakesItsWait) {
  WindowMailbox mailbox;
  std::thread window([&] {
    std::vector<WindowInput> first{{Kind::press, {0x1E, 'a'}}, {Kind::release, {0x1E, {}}}};
    std::this_thread::sleep_for(10ms);
    mailbox.postInput(first);
    EXPECT_TRUE(first.empty());
    std::vector<WindowInput> second{{Kind::screenshot}};
    mailbox.postInput(second);
  });
  const auto deadline = farOff();
  mailbox.waitForInput(deadline);
  EXPECT_LT(WindowMailbox::Clock::now(), deadline);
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
