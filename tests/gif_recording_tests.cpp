// Animated GIF recordings: the frames' times, what is merged and left out, the stored
// rectangles, the size across modes, and files that cannot be written.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/capture/gif_recording.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/gif_frames.h"
#include "tests/support/temp_dir.h"

namespace {

using mode13::test::FileSizeLimit;
using mode13::test::GifFrame;
using mode13::test::readGifFrames;
using mode13::test::TempDir;

// A screen of one palette index, in colours no two indices share.
pc::ScreenImage solidScreen(int index, int width = 320, int height = 200) {
  // The rest of the tests tell screens apart by this index, so width times height pixels all hold
  // it; the defaults are the graphics mode's 320 by 200.
  pc::ScreenImage screen;
  screen.width = width;
  screen.height = height;
  screen.pixels.assign(static_cast<std::size_t>(width) * height, static_cast<std::uint8_t>(index));
  for (int i = 0; i < 256; ++i)
    screen.palette[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                         static_cast<std::uint8_t>(i / 2)};
  return screen;
}

// One call of screenShown. The clock is handed over as it stands, so it may fall back to a small
// value after midnight.
struct Shown {
  int screen;  // its index
  std::int64_t clockMs;
};
using Frames = std::vector<std::pair<int, int>>;  // screen, delay in hundredths

// Plays the screens through a real recording and reads the file back, so the delays compared are
// the ones stored in the GIF. The top left pixel is enough to name a frame because each screen is
// solid.
Frames recorded(const std::vector<Shown>& shown, std::int64_t endMs) {
  const TempDir dir;
  pc::GifRecording recording(dir.file("run.gif"));
  for (const auto& [screen, ms] : shown) recording.screenShown(solidScreen(screen), ms);
  // The last screen has no successor to end it, so its delay can only come from endMs; the file is
  // read after this.
  recording.finish(endMs);
  Frames frames;
  for (const GifFrame& frame : readGifFrames(dir.file("run.gif")))
    frames.emplace_back(frame.image.pixels[0], frame.delayCs);
  return frames;
}

// Times are rounded to hundredths as points on the clock, not as separate delays, so errors do not
// add up. At 25 ms apart the starts 0, 25, 50, 75 and the end 100 become 0, 3, 5, 8 and 10, which
// gives the delays 3, 2, 3, 2. No expected frame is shorter than two hundredths, which is why some
// screens start late or are left out.
TEST(GifRecording, FramesStartAtTheirClockTimeInHundredths) {
  struct Case {
    const char* what;
    std::vector<Shown> shown;
    std::int64_t endMs;
    Frames expected;
  };
  // The clock's range in milliseconds, 86400000. From 10 ms before it to 20 ms after it are 30 ms,
  // hence the delay 3 in that case.
  const std::int64_t midnight = 24 * 3600 * 1000;
  // A GIF delay has 16 bits, so 65535 hundredths at most. 700000 ms are 70000 hundredths, stored
  // as 65535 and 4465 of the same screen. 655360 ms are 65536, stored as 65533 and 3, because
  // 65535 and 1 would leave a frame below two hundredths. At 15 ms apart, screen 3 is due at 3 but
  // starts at 4, when screen 2 has had its two; screen 4 could then start only at 6, where screen
  // 5 is already due, so it is left out.
  const Case cases[] = {
      {"30 ms apart", {{1, 0}, {2, 30}, {3, 60}}, 90, {{1, 3}, {2, 3}, {3, 3}}},
      {"25 ms apart: the rounding is carried", {{1, 0}, {2, 25}, {3, 50}, {4, 75}}, 100,
       {{1, 3}, {2, 2}, {3, 3}, {4, 2}}},
      {"from a clock that does not start at 0", {{1, 1234}, {2, 1264}}, 1294, {{1, 3}, {2, 3}}},
      {"10 ms apart: every second one, at 50 a second", {{1, 0}, {2, 10}, {3, 20}, {4, 30}, {5, 40}},
       50, {{1, 2}, {3, 2}, {5, 2}}},
      {"identical screens are one frame", {{1, 0}, {1, 30}, {1, 60}, {2, 90}}, 120, {{1, 9}, {2, 3}}},
      {"replaced within its hundredth", {{1, 0}, {2, 2}, {3, 4}, {4, 100}}, 200, {{3, 10}, {4, 10}}},
      {"a hundredth, then one that stays: it starts a hundredth late", {{1, 0}, {2, 50}, {3, 60}, {4, 1000}},
       1100, {{1, 5}, {2, 2}, {3, 93}, {4, 10}}},
      {"15 ms apart: late by a hundredth, or left out", {{1, 0}, {2, 15}, {3, 30}, {4, 45}, {5, 60}, {6, 75}},
       90, {{1, 2}, {2, 2}, {3, 2}, {5, 2}, {6, 2}}},
      {"the last one shown at the end: it starts a hundredth early", {{1, 0}, {2, 50}, {3, 100}}, 100,
       {{1, 5}, {2, 4}, {3, 2}}},
      {"the last one at the end after a short one: that one is left out",
       {{1, 0}, {2, 50}, {3, 70}, {4, 90}}, 90, {{1, 5}, {2, 3}, {4, 2}}},
      {"the second and last one at the end: the first keeps its two hundredths", {{1, 0}, {2, 10}}, 10,
       {{1, 2}, {2, 2}}},
      {"back within two hundredths: the one between is left out", {{1, 0}, {2, 10}, {1, 20}}, 100,
       {{1, 10}}},
      {"the last one at least two hundredths", {{1, 0}}, 0, {{1, 2}}},
      {"over midnight", {{1, midnight - 10}, {2, 20}}, 50, {{1, 3}, {2, 3}}},
      {"longer than one frame can hold", {{1, 0}, {2, 700000}}, 700020,
       {{1, 65535}, {1, 4465}, {2, 2}}},
      {"a hundredth longer than one frame can hold", {{1, 0}, {2, 655360}}, 655380,
       {{1, 65533}, {1, 3}, {2, 2}}},
  };
  for (const Case& c : cases) EXPECT_EQ(recorded(c.shown, c.endMs), c.expected) << c.what;
}

TEST(GifRecording, EachFrameStoresOnlyWhereTheColoursChanged) {
  const TempDir dir;
  pc::GifRecording recording(dir.file("run.gif"));
  pc::ScreenImage screen = solidScreen(7);
  recording.screenShown(screen, 0);
  // A block of 30 by 10 at (100, 50), away from the edges, so a wrong offset or size on either
  // axis shows.
  for (int y = 50; y < 60; ++y)
    for (int x = 100; x < 130; ++x) screen.pixels[y * 320 + x] = 9;
  recording.screenShown(screen, 100);
  // The same picture in new colours where index 9 keeps its colour: the rest changes.
  pc::ScreenImage recoloured = screen;
  // No pixel index changes here, so comparing indices alone would find nothing to store. The
  // pixels of index 7 surround the block and reach all four edges, which makes the smallest
  // rectangle the whole screen.
  recoloured.palette[7] = {1, 2, 3};
  recording.screenShown(recoloured, 200);
  recording.finish(300);

  const auto frames = readGifFrames(dir.file("run.gif"));
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ((std::vector{frames[0].x, frames[0].y, frames[0].width, frames[0].height}),
            (std::vector{0, 0, 320, 200}));
  EXPECT_EQ((std::vector{frames[1].x, frames[1].y, frames[1].width, frames[1].height}),
            (std::vector{100, 50, 30, 10}));
  EXPECT_EQ((std::vector{frames[2].x, frames[2].y, frames[2].width, frames[2].height}),
            (std::vector{0, 0, 320, 200}));
  // The whole screen is compared, although the frame stores only the block: what lies outside it
  // must still be there from the frame before.
  EXPECT_TRUE(frames[1].image.pixels == screen.pixels);
  EXPECT_TRUE(frames[2].image.pixels == recoloured.pixels);
  EXPECT_TRUE(frames[2].image.palette == recoloured.palette);
  // The new colours of the third frame must not reach back into the second.
  EXPECT_TRUE(frames[1].image.palette == screen.palette);
}

// The size is the first screen's; the other mode's screens are scaled by two.
TEST(GifRecording, ScreensOfTheOtherModeAreScaledToTheFirstOnesSize) {
  const TempDir dir;
  pc::ScreenImage text = solidScreen(1, 640, 400);
  // Only the first row varies, from column to column, so a scaling that takes the wrong rows or
  // columns shows up. A solid screen would look right however it was scaled.
  for (int x = 0; x < 640; ++x) text.pixels[x] = static_cast<std::uint8_t>(x % 7);
  pc::ScreenImage graphics = solidScreen(2);
  for (int x = 0; x < 320; ++x) graphics.pixels[x] = static_cast<std::uint8_t>(x % 5);
  // Both orders, so that one recording has to enlarge its second screen and the other has to
  // shrink it.
  for (const bool textFirst : {true, false}) {
    const std::string path = dir.file(textFirst ? "text.gif" : "graphics.gif");
    pc::GifRecording recording(path);
    recording.screenShown(textFirst ? text : graphics, 0);
    recording.screenShown(textFirst ? graphics : text, 100);
    recording.finish(200);
    const auto frames = readGifFrames(path);
    ASSERT_EQ(frames.size(), 2u);
    const int width = textFirst ? 640 : 320, height = textFirst ? 400 : 200;
    const pc::ScreenImage& first = textFirst ? text : graphics;
    const pc::ScreenImage& second = textFirst ? graphics : text;
    EXPECT_TRUE(frames[0].image.pixels == first.pixels) << path;
    EXPECT_EQ(frames[1].image.width, width);
    EXPECT_TRUE(frames[1].image.pixels == mode13::test::scaledImage(second, width, height).pixels)
        << path;
  }
}

// The first failure comes from the constructor, the second while frames are written or finished;
// both must arrive as a GifError with the path and the system's reason.
TEST(GifRecording, AFileThatCannotBeWrittenIsNamedAndLeavesNothing) {
  const TempDir dir;
  try {
    pc::GifRecording recording(dir.file("missing/run.gif"));
    ADD_FAILURE() << "a recording in a missing folder was started";
  } catch (const pc::GifError& error) {
    EXPECT_EQ(std::string(error.what()), dir.file("missing/run.gif") + ": No such file or directory");
  }
  try {
    // Declared before the recording, so the limit still holds while the recording is destroyed,
    // and ends with the try block.
    const FileSizeLimit limit(20000);
    pc::GifRecording recording(dir.file("big.gif"));
    pc::ScreenImage noise = solidScreen(0);
    for (int frame = 0; frame < 20; ++frame) {
      // Noise hardly compresses, so 64000 pixels a screen soon pass the 20000 bytes. The frame's
      // term changes the picture each time, or identical screens would be merged into one frame.
      for (std::size_t i = 0; i < noise.pixels.size(); ++i)
        noise.pixels[i] = static_cast<std::uint8_t>((i * 2654435761u + frame * 40503u) >> 13);
      recording.screenShown(noise, frame * 100);
    }
    recording.finish(2000);
    ADD_FAILURE() << "a recording beyond the file size limit was written";
  } catch (const pc::GifError& error) {
    EXPECT_EQ(std::string(error.what()), dir.file("big.gif") + ": File too large");
  }
  // Also holds for the recording that had begun: its partly written file must be gone.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
