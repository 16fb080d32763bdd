/*
 * Checks how the display setting decides the host: no display gives one without live input on a
 * clock of its own, an unavailable window is refused, and the console font depends on the display.
 */
#include "platform/hosts/host_chooser.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using pc::DisplayChoice;

TEST(HostChooser, TheNoneDisplayHasAVirtualClockFromTheSettings) {
  pc::Settings settings;
  settings.display = DisplayChoice::none;
  settings.clockStartMs = 1000;
  settings.frameMs = 7;
  const auto host = pc::chooseHost(settings, nullptr);
  EXPECT_FALSE(host->hasLiveInput());
  // One presented frame moves the clock by frameMs, from 1000 to 1007; no real time enters.
  host->framePresented();
  EXPECT_EQ(host->clockMs(), 1007);
}

// A program built without the window display says so rather than trying another.
TEST(HostChooser, AWindowAskedOfAProgramWithoutOneIsRefused) {
  pc::Settings settings;
  settings.display = DisplayChoice::window;
  try {
    pc::chooseHost(settings, nullptr);
    FAIL() << "a host was opened";
  } catch (const pc::HostUnavailable& error) {
    EXPECT_NE(std::string(error.what()).find("without the window display"), std::string::npos);
  }
}

TEST(HostChooser, OnlyADisplayThatMayBeTheConsoleGivesItTheFont) {
  EXPECT_FALSE(pc::consoleTakesFonts(DisplayChoice::none));
  EXPECT_FALSE(pc::consoleTakesFonts(DisplayChoice::window));
  // The automatic choice counts too, since it may end up on the console.
  EXPECT_TRUE(pc::consoleTakesFonts(DisplayChoice::terminal));
  EXPECT_TRUE(pc::consoleTakesFonts(DisplayChoice::automatic));
}

}  // namespace
