// springlit run end to end on the none host: how it ends, and what it leaves behind.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "engine/overlays.h"
#include "tests/support/indexed_png.h"
#include "platform/pc/bios_clock.h"
#include "tests/support/final_state.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

namespace mode13::test {
namespace {

ProgramResult runSpringlit(const TempDir& dir, const std::string& keys, const char* maxFrames = "200") {
  return runProgram({.program = "springlit",
                     .env = {{"MODE13_KEYS", keys},
                             {"MODE13_CAPTURE", dir.path()},
                             {"MODE13_CAPTURE_FRAMES", "1"},
                             {"MODE13_MAX_FRAMES", maxFrames}}});
}

TEST(SpringlitRun, EscapeHeldAfterFrameNEndsItAfterExactlyNFrames) {
  for (const int frames : {1, 2, 37}) {
    TempDir dir;
    const auto result = runSpringlit(dir, "@" + std::to_string(frames) + "{Esc down}");
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "");
    const FinalState state(dir.path());
    EXPECT_EQ(state["frames"], std::to_string(frames));
    EXPECT_EQ(state["mode"], "03");  // back in text mode
    EXPECT_EQ(state["port60"], "01");
  }
}

TEST(SpringlitRun, EscapeReleasedOrFollowedByAnotherKeyDoesNotEndIt) {
  for (const char* keys : {"@5{Esc down}{Esc up}", "@5{Esc down}{Space}", "@5{Esc}"}) {
    TempDir dir;
    const auto result = runSpringlit(dir, keys, "30");
    EXPECT_EQ(result.exitCode, 124) << keys;
    EXPECT_NE(result.err.find("MODE13_MAX_FRAMES"), std::string::npos) << result.err;
    const FinalState state(dir.path());
    EXPECT_EQ(state["frames"], "30");
    EXPECT_EQ(state["mode"], "13");  // stopped from outside while running
  }
}

TEST(SpringlitRun, KeysTypedWhileItRunsStayInTheKeyBuffer) {
  TempDir dir;
  const auto result = runSpringlit(dir, "@3ab{Up}@5{Esc down}");
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(FinalState(dir.path())["keybuffer"], "1e:61 30:62 48:00 01:1b");
}

TEST(SpringlitRun, CtrlBreakHasNoEffect) {
  TempDir dir;
  const auto result = runSpringlit(dir, "@2{Break}@4{Esc down}");
  EXPECT_EQ(result.exitCode, 0) << result.err;
  const FinalState state(dir.path());
  EXPECT_EQ(state["frames"], "4");
  EXPECT_EQ(state["keybuffer"], "01:1b");
}

// The 20 digits of the readout in a captured frame; '?' for a cell that is no digit.
std::string readout(const std::string& png) {
  const pc::ScreenImage frame = mode13::test::readIndexedPng(png);
  std::string digits;
  for (int cell = 0; cell < 20; ++cell) {
    char shown = '?';
    for (int digit = 0; digit < 10; ++digit) {
      bool same = true;
      for (int row = 0; row < 5; ++row)
        for (int column = 0; column < 4; ++column)
          same = same && frame.pixels[row * 320 + cell * 5 + column] ==
                             digitGlyphs[digit].rows[row][column];
      if (same) shown = static_cast<char>('0' + digit);
    }
    digits += shown;
  }
  return digits;
}

std::string countShown(int count) {
  std::string digits = std::to_string(count);
  return std::string(20 - digits.size(), '0') + digits;
}

// The first frame whose clock reading has left the starting second: frame n reads the clock
// after n - 1 frames of frameMs each.
int firstFrameOfNextSecond(std::int64_t startMs, int frameMs) {
  const int startSecond = pc::dosTimeOfTicks(pc::ticksAtMs(startMs)).seconds;
  for (int frame = 1;; ++frame)
    if (pc::dosTimeOfTicks(pc::ticksAtMs(startMs + (frame - 1) * frameMs)).seconds != startSecond)
      return frame;
}

TEST(SpringlitRun, TheReadoutFollowsTheClock) {
  // Started in second 0, the count runs from the first frame; started at another second,
  // the first frame sees a change of second, stores 0 and starts the count with itself.
  // Either way the next change shows the frames before it.
  struct Case {
    const char* clock;
    std::int64_t startMs;
  };
  const Case cases[] = {{"12:00:00.00", 43200000}, {"12:00:30.50", 43230500}};
  for (const auto& c : cases) {
    const int change = firstFrameOfNextSecond(c.startMs, 10);
    TempDir dir;
    const auto frames = "1," + std::to_string(change - 1) + "," + std::to_string(change);
    const auto result = runProgram({.program = "springlit",
                                    .env = {{"MODE13_KEYS", "@" + std::to_string(change) + "{Esc down}"},
                                            {"MODE13_CLOCK", c.clock},
                                            {"MODE13_CAPTURE", dir.path()},
                                            {"MODE13_CAPTURE_FRAMES", frames}}});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    auto frame = [&](int n) {
      char name[32];
      std::snprintf(name, sizeof name, "frame_%05d.png", n);
      return readout(dir.file(name));
    };
    EXPECT_EQ(frame(1), countShown(0)) << c.clock;
    EXPECT_EQ(frame(change - 1), countShown(0)) << c.clock;
    EXPECT_EQ(frame(change), countShown(change - 1)) << c.clock;
  }
}

TEST(SpringlitRun, BadSettingsAreRefusedWithOneLine) {
  const std::pair<const char*, std::string> bad[] = {
      {"MODE13_CLOCK", "noon"},
      {"MODE13_DISPLAY", "x11"},
      {"MODE13_KEYS", "{Escape}"},
      {"MODE13_CAPTURE_FRAMES", "last"},
      {"MODE13_CAPTURE", "/proc/no-such-folder"},
      {"MODE13_CAPTURE", "/proc"},  // a folder where nothing can be written
      {"MODE13_CAPTURE", "/tmp/" + std::string(300, 'a')},
      {"MODE13_SLOWDOWN", "0"},
      {"MODE13_FPS", "fast"},
  };
  for (const auto& [name, value] : bad) {
    const auto result = runProgram({.program = "springlit", .env = {{name, value}}});
    EXPECT_EQ(result.exitCode, 125) << name;
    EXPECT_NE(result.err.find(name), std::string::npos) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
  }
}

// Every file a run leaves, by name.
std::map<std::string, std::string> filesIn(const TempDir& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    files[entry.path().filename().string()] = readFile(entry.path().string());
  return files;
}

// The none display's clock is virtual: a slowdown changes nothing there, and holds no
// frame (held, 300 frames at 10000 times their cost would outlast the time allowed).
TEST(SpringlitRun, TheNoneDisplaysRunsAreTheSameWithAnySlowdown) {
  const auto run = [](std::map<std::string, std::string> pace) {
    TempDir dir;
    pace["MODE13_KEYS"] = "@300{Esc down}";
    pace["MODE13_CAPTURE"] = dir.path();
    pace["MODE13_CAPTURE_FRAMES"] = "1-5,299-300";
    pace["MODE13_RECORD"] = dir.file("run.gif");
    const auto result = runProgram({.program = "springlit", .env = pace, .timeoutSeconds = 60});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return filesIn(dir);
  };
  const auto asEver = run({});
  EXPECT_EQ(asEver.size(), 12u);
  for (const auto& [name, value] : {std::pair{"MODE13_SLOWDOWN", "10000"}, {"MODE13_FPS", "1"}}) {
    const auto files = run({{name, value}});
    EXPECT_EQ(files.size(), asEver.size()) << name;
    for (const auto& [file, bytes] : asEver)
      EXPECT_TRUE(files.contains(file) && files.at(file) == bytes) << name << ": " << file;
  }
}

TEST(SpringlitRun, WithoutAnyDisplayItSaysSoAndExits125) {
  const auto result = runProgram({.program = "springlit", .env = {{"MODE13_DISPLAY", ""}}});
  // The variable set but empty is a bad value; unset it through the prefix instead.
  const auto unset = runProgram({.program = "springlit",
                                 .env = {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}},
                                 .prefix = {"env", "-u", "MODE13_DISPLAY", "-u", "DISPLAY"}});
  EXPECT_EQ(result.exitCode, 125);
  EXPECT_EQ(unset.exitCode, 125) << unset.err;
  EXPECT_NE(unset.err.find("no display"), std::string::npos) << unset.err;
}

}  // namespace
}  // namespace mode13::test
