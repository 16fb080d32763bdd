// Both renderers' frames, run in-process over a whole period of the motion: every frame
// checked by its properties, then the run pinned by one hash of all its frames, the same
// at each width of the stages.

#include <gtest/gtest.h>

#include <set>

#include "harness/engine_harness.h"
#include "platform/pc/vga_default_palette.h"
#include "tests/support/pinned_frame.h"
#include "tests/support/stage_widths.h"

namespace mode13::test {
namespace {

constexpr int framesInRun = 1026;  // from frame 2 on, the motion repeats every 1024

struct RunSummary {
  std::uint64_t hash = 14695981039346656037ull;
  std::set<int> springColours;  // inside the window
  int strayPixels = 0;          // outside the window and the readout, neither 0 nor the marker
  int framesWithReadoutOtherThanZeros = 0;
};

RunSummary runInProcess(std::span<const NamedStage> stages, int roundingMode) {
  const RoundingMode mode(roundingMode);
  startEngine();
  std::uint8_t readoutOfZeros[pc::frameBytes] = {};
  {
    // The readout of twenty zeros, drawn alone.
    frameBuffer = readoutOfZeros;
    drawFrameRate(frameRateDigits);
    useEngineBuffers();
  }
  RunSummary summary;
  for (int f = 0; f < framesInRun; ++f) {
    runFrame(stages);
    summary.hash = hashBytes(presentedFrame, summary.hash);
    bool readoutIsZeros = true;
    for (int y = 0; y < pc::screenRows; ++y)
      for (int x = 0; x < pc::screenColumns; ++x) {
        const std::uint8_t colour = presentedFrame[y * pc::screenColumns + x];
        if (inReadout(x, y))
          readoutIsZeros &= colour == readoutOfZeros[y * pc::screenColumns + x];
        else if (inDrawingWindow(x, y))
          summary.springColours.insert(colour);
        else if (colour != 0 && colour != markerColour)
          ++summary.strayPixels;
      }
    if (!readoutIsZeros) ++summary.framesWithReadoutOtherThanZeros;
  }
  return summary;
}

// The run's last frame, in the programs' green ramp over the default palette: where the
// run's hash is not the pinned one, the picture to look at.
pc::ScreenImage lastFrame() {
  pc::ScreenImage image{pc::screenColumns, pc::screenRows,
                        {presentedFrame, presentedFrame + pc::frameBytes}};
  for (int i = 0; i < 256; ++i) {
    const pc::Rgb6 colour = pc::vgaDefaultPalette()[i];
    image.palette[i] = {pc::scale6To8(i < 64 ? 0 : colour.red),
                        pc::scale6To8(i < 64 ? static_cast<std::uint8_t>(i) : colour.green),
                        pc::scale6To8(i < 64 ? 0 : colour.blue)};
  }
  return image;
}

class EngineFrames : public AtEachStageWidth {};

INSTANTIATE_TEST_SUITE_P(EachWidth, EngineFrames, eachStageWidth, laneCountParamName);

TEST_P(EngineFrames, SpringlitStaysInsideTheWindowInItsShadesAndTheMarker) {
  const RunSummary run = runInProcess(springlitFrame, FE_TONEAREST);
  EXPECT_EQ(run.strayPixels, 0);
  EXPECT_EQ(run.framesWithReadoutOtherThanZeros, 0);
  for (int colour : run.springColours)
    EXPECT_TRUE(colour <= 63 || colour == 67 || colour == 255) << colour;
  EXPECT_TRUE(run.springColours.contains(67)) << "the marker never showed";
  EXPECT_TRUE(run.springColours.contains(63) && run.springColours.contains(31));
  EXPECT_TRUE(pinnedPicture(lastFrame(), run.hash, 3115513396100785657u, "last-frame"));
}

TEST_P(EngineFrames, SpringnormalStaysInsideTheWindowInItsShadesAndTheMarker) {
  const RunSummary run = runInProcess(springnormalFrame, FE_TOWARDZERO);
  EXPECT_EQ(run.strayPixels, 0);
  EXPECT_EQ(run.framesWithReadoutOtherThanZeros, 0);
  for (int colour : run.springColours) EXPECT_TRUE(colour <= 63 || colour == 67) << colour;
  EXPECT_TRUE(run.springColours.contains(67)) << "the marker never showed";
  EXPECT_GT(run.springColours.size(), 50u) << "not smoothly shaded";
  EXPECT_TRUE(pinnedPicture(lastFrame(), run.hash, 17110149095912993671u, "last-frame"));
}

}  // namespace
}  // namespace mode13::test
