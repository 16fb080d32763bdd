// Both renderers' frames, run in-process over a whole period of the motion: every frame
// checked by its properties, then the run pinned by one hash of all its frames.

#include <gtest/gtest.h>

#include <set>

#include "harness/engine_harness.h"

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

TEST(EngineFrames, SpringlitStaysInsideTheWindowInItsShadesAndTheMarker) {
  const RunSummary run = runInProcess(springlitFrame, FE_TONEAREST);
  EXPECT_EQ(run.strayPixels, 0);
  EXPECT_EQ(run.framesWithReadoutOtherThanZeros, 0);
  for (int colour : run.springColours)
    EXPECT_TRUE(colour <= 63 || colour == 67 || colour == 255) << colour;
  EXPECT_TRUE(run.springColours.contains(67)) << "the marker never showed";
  EXPECT_TRUE(run.springColours.contains(63) && run.springColours.contains(31));
  EXPECT_EQ(run.hash, 3115513396100785657u);
}

TEST(EngineFrames, SpringnormalStaysInsideTheWindowInItsShadesAndTheMarker) {
  const RunSummary run = runInProcess(springnormalFrame, FE_TOWARDZERO);
  EXPECT_EQ(run.strayPixels, 0);
  EXPECT_EQ(run.framesWithReadoutOtherThanZeros, 0);
  for (int colour : run.springColours) EXPECT_TRUE(colour <= 63 || colour == 67) << colour;
  EXPECT_TRUE(run.springColours.contains(67)) << "the marker never showed";
  EXPECT_GT(run.springColours.size(), 50u) << "not smoothly shaded";
  EXPECT_EQ(run.hash, 17110149095912993671u);
}

}  // namespace
}  // namespace mode13::test
