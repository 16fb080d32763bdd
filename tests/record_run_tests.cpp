// MODE13_RECORD end to end: the GIF of a real run, decoded frame by frame, against the
// PNG captures of the same run and the virtual clock; a recording across shipfly's
// modes; recordings that cannot be written.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/indexed_png.h"
#include "tests/support/gif_frames.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace mode13::test;

pc::ScreenImage captured(const TempDir& dir, int frame) {
  char name[32];
  std::snprintf(name, sizeof name, "capture/frame_%05d.png", frame);
  return mode13::test::readIndexedPng(dir.file(name));
}

bool samePicture(const pc::ScreenImage& a, const pc::ScreenImage& b) {
  return a.width == b.width && a.height == b.height && a.pixels == b.pixels &&
         a.palette == b.palette;
}

// A time on the clock rounded to hundredths of a second, as recordings keep it.
std::int64_t hundredths(std::int64_t ms) { return (ms + 5) / 10; }

// Each GIF frame (at 320x200) is a captured frame, in order, starting within a hundredth
// of a second of that frame's time in hundredths (from the first frame's), and lasting
// at least two; returns the captured frame of each.
std::vector<int> matchCaptures(const std::vector<GifFrame>& frames, int shownFrames,
                               const TempDir& dir, const std::function<std::int64_t(int)>& msOf) {
  std::vector<int> matched;
  int shown = 0;
  std::int64_t startCs = 0;
  for (std::size_t k = 0; k < frames.size(); ++k) {
    const pc::ScreenImage gifFrame = scaledImage(frames[k].image, 320, 200);
    while (++shown <= shownFrames && !samePicture(captured(dir, shown), gifFrame)) {
    }
    if (shown > shownFrames) {
      ADD_FAILURE() << "GIF frame " << k << " is no captured frame after " << matched.size();
      break;
    }
    if (!matched.empty()) {
      EXPECT_LE(std::abs(startCs - (hundredths(msOf(shown)) - hundredths(msOf(matched[0])))), 1)
          << "GIF frame " << k << " (shown frame " << shown << ") starts at " << startCs;
      EXPECT_FALSE(samePicture(frames[k].image, frames[k - 1].image)) << "GIF frame " << k;
    }
    EXPECT_GE(frames[k].delayCs, 2) << "GIF frame " << k;  // viewers play less as a tenth
    matched.push_back(shown);
    startCs += frames[k].delayCs;
  }
  return matched;
}

class SpringlitRecording : public testing::TestWithParam<int> {};

// At 20 ms a frame or more every shown frame is in the GIF; faster, as many as delays of
// two hundredths can hold (one in two at 10 ms), each late by at most a hundredth, and
// the last. The run ends as frame 60 is shown: the delays add up to 59 frames' time.
TEST_P(SpringlitRecording, EveryFrameIsTheCapturesAndStartsOnTheClock) {
  const int frameMs = GetParam();
  const TempDir dir;
  const auto run = runProgram({.program = "springlit",
                               .env = {{"MODE13_KEYS", "@60{Esc down}"},
                                       {"MODE13_FRAME_MS", std::to_string(frameMs)},
                                       {"MODE13_CAPTURE", dir.file("capture")},
                                       {"MODE13_RECORD", dir.file("run.gif")}}});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto frames = readGifFrames(dir.file("run.gif"));
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames[0].image.width, 320);
  const auto matched = matchCaptures(frames, 60, dir, [&](int n) { return std::int64_t{n} * frameMs; });
  int totalCs = 0;
  for (const GifFrame& frame : frames) totalCs += frame.delayCs;
  EXPECT_LE(std::abs(totalCs - hundredths(59 * frameMs)), 1) << totalCs;
  if (frameMs >= 20) {
    EXPECT_EQ(matched.size(), 60u);
  } else {
    EXPECT_GE(matched.size(), static_cast<std::size_t>(totalCs / 2 - 1));
  }
  ASSERT_FALSE(matched.empty());
  EXPECT_EQ(matched.front(), 1);
  EXPECT_EQ(matched.back(), 60);
  // Only the changed rectangle is stored: the spring moves within the drawing window.
  for (std::size_t k = 1; k < frames.size(); ++k) EXPECT_LT(frames[k].width * frames[k].height, 64000);
}

INSTANTIATE_TEST_SUITE_P(FrameTimes, SpringlitRecording, testing::Values(5, 7, 10, 15, 25, 30));

// shipfly talks first: the recording is 640x400, its flights' pixels two by two, and it
// ends on the closing notice. (On the none display the dialogue, typed by the script at
// once, takes no time and is not in the GIF.)
TEST(ShipflyRecording, SpansTheDialogueTheFlightsAndTheClosingNotice) {
  const TempDir dir;
  std::string ship(1074, '\0');
  ship += std::string(100 * 20, '\x28');
  writeFile(dir.file("ship.bmp"), ship);
  const auto run = runProgram({.program = "shipfly",
                               .env = {{"MODE13_KEYS", "ship.bmp{Enter}{Space}@3x@6y@20z"},
                                       {"MODE13_CAPTURE", dir.file("capture")},
                                       {"MODE13_RECORD", dir.file("run.gif")}},
                               .workingDirectory = dir.path()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  auto frames = readGifFrames(dir.file("run.gif"));
  ASSERT_GE(frames.size(), 2u);
  EXPECT_EQ(frames[0].image.width, 640);
  EXPECT_EQ(frames[0].image.height, 400);
  const GifFrame closing = frames.back();
  frames.pop_back();
  // Frames 1 to 6 wait 20 ms each, the third flight's 10 ms.
  const auto msOf = [](int n) -> std::int64_t { return n <= 7 ? 20 * (n - 1) : 120 + 10 * (n - 7); };
  const auto matched = matchCaptures(frames, 20, dir, msOf);
  ASSERT_FALSE(matched.empty());
  EXPECT_EQ(matched.front(), 1);
  // Frames 7 to 20 come a hundredth apart: one in two is kept, 19 too at first, but the
  // closing notice, shown as the run ends, starts a hundredth early to last two
  // hundredths, and 19 is left out for it.
  EXPECT_EQ(matched.back(), 17);
  EXPECT_TRUE(samePicture(closing.image, mode13::test::readIndexedPng(dir.file("capture/final.png"))));
  std::int64_t closingCs = 0;
  for (const GifFrame& frame : frames) closingCs += frame.delayCs;
  EXPECT_LE(std::abs(closingCs * 10 - 260), 10) << closingCs;  // frame 20 and its 10 ms
  EXPECT_GE(closing.delayCs, 2);
}

TEST(Recording, AFileThatCannotBeWrittenEndsTheRunWith125AndLeavesNothing) {
  const TempDir dir;
  const std::string missing = dir.file("missing/run.gif");
  const auto refused = runProgram({.program = "springlit",
                                   .env = {{"MODE13_KEYS", "@5{Esc down}"}, {"MODE13_RECORD", missing}}});
  EXPECT_EQ(refused.exitCode, 125);
  EXPECT_EQ(refused.err, "mode13: MODE13_RECORD: cannot write " + missing + ": No such file or directory\n");

  // Full after a few frames: the program runs to its end, the exit code says what was lost.
  const std::string path = dir.file("run.gif");
  const auto full = runProgram(
      {.program = "springlit",
       .env = {{"MODE13_KEYS", "@100{Esc down}"}, {"MODE13_RECORD", path}},
       .prefix = {"/bin/sh", "-c", "trap '' XFSZ; exec prlimit --fsize=60000 \"$@\"", "sh"}});
  EXPECT_EQ(full.exitCode, 125);
  EXPECT_EQ(full.err, "mode13: recording not written: " + path + ": File too large\n");
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// A recording that cannot be put in place ends the run before its first frame, as one
// that cannot be made does: a folder where it goes, a name longer than a folder takes,
// another user's file in a sticky folder (tried as root, for a user of its own).
TEST(Recording, OneThatCouldNeverBePutInPlaceEndsTheRunBeforeItsFirstFrame) {
  const TempDir dir;
  chmod(dir.path().c_str(), 0755);
  std::filesystem::create_directory(dir.file("folder.gif"));
  std::filesystem::create_directory(dir.file("sticky"));
  chmod(dir.file("sticky").c_str(), 01777);
  writeFile(dir.file("sticky/theirs.gif"), "");
  struct Case {
    std::string target;
    const char* error;
    bool asAnotherUser;
  };
  const Case cases[] = {{dir.file("folder.gif"), "Is a directory", false},
                        {dir.file(std::string(252, 'n') + ".gif"), "File name too long", false},
                        {dir.file("sticky/theirs.gif"), "Operation not permitted", true}};
  for (const Case& c : cases) {
    std::vector<std::string> prefix;
    if (c.asAnotherUser) {
      if (geteuid() != 0 || access("/usr/bin/setpriv", X_OK) != 0) continue;  // needs root
      prefix = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
    }
    const std::string capture = dir.file("capture");
    const auto result = runProgram({.program = "springlit",
                                    .env = {{"MODE13_KEYS", "@5{Esc down}"},
                                            {"MODE13_RECORD", c.target},
                                            {"MODE13_CAPTURE", capture}},
                                    .prefix = prefix});
    EXPECT_EQ(result.exitCode, 125) << c.target;
    EXPECT_EQ(result.err, "mode13: MODE13_RECORD: cannot write " + c.target + ": " + c.error + "\n");
    EXPECT_FALSE(std::filesystem::exists(capture + "/frame_00001.png")) << c.target;
  }
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path()))
    EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
}

}  // namespace
