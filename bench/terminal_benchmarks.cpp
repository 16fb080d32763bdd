// The terminal display's cost of one redraw of springlit: the picture's cells sampled
// from the screen and the output that brings the terminal from the last picture to this
// one, in true colour and in 256 colours, at three terminal sizes. The frames are
// springlit's own, drawn once before timing; each iteration is the redraw of the next.
//
// Run with --benchmark_repetitions=10 --benchmark_report_aggregates_only=true and read
// the medians.

#include <benchmark/benchmark.h>

#include <cfenv>
#include <cstring>
#include <string>
#include <vector>

#include "harness/engine_harness.h"
#include "platform/hosts/terminal/cell_painter.h"
#include "platform/hosts/terminal/half_blocks.h"

namespace {

using namespace mode13::test;

constexpr int framesDrawn = 64;

// springlit's screens, with its palette: 64 shades of green and the marker's.
const std::vector<pc::ScreenImage>& springlitScreens() {
  static const std::vector<pc::ScreenImage> screens = [] {
    const RoundingMode mode(FE_TONEAREST);
    startEngine();
    pc::ScreenImage screen;
    screen.width = 320;
    screen.height = 200;
    for (int n = 0; n < 64; ++n) screen.palette[n] = {0, pc::scale6To8(static_cast<std::uint8_t>(n)), 0};
    screen.palette[64] = {0, 255, 0};
    std::vector<pc::ScreenImage> result;
    for (int f = 0; f < framesDrawn; ++f) {
      runFrame(springlitFrame);
      screen.pixels.assign(presentedFrame, presentedFrame + pc::frameBytes);
      result.push_back(screen);
    }
    return result;
  }();
  return screens;
}

void redraw(benchmark::State& state, pc::ColourDepth depth, int columns, int rows) {
  const auto& screens = springlitScreens();
  const pc::HalfBlockLayout layout = pc::fitHalfBlocks(columns, rows);
  std::vector<pc::HalfBlockCell> shown;
  std::size_t bytes = 0;
  int next = 0;
  for (auto _ : state) {
    const auto cells = pc::sampleHalfBlocks(screens[next], layout, depth);
    const std::string out = pc::paintChangedCells(cells, shown, layout, depth);
    bytes += out.size();
    next = (next + 1) % framesDrawn;
  }
  state.counters["bytes"] = benchmark::Counter(static_cast<double>(bytes) / state.iterations());
}

const bool registered = [] {
  const struct {
    const char* name;
    pc::ColourDepth depth;
  } depths[] = {{"true_colour", pc::ColourDepth::trueColour},
                {"256_colours", pc::ColourDepth::palette256}};
  const struct {
    int columns, rows;
  } sizes[] = {{80, 25}, {160, 50}, {320, 120}};
  for (const auto& size : sizes)
    for (const auto& depth : depths)
      benchmark::RegisterBenchmark((std::string("terminal_redraw/") + depth.name + "/" +
                                    std::to_string(size.columns) + "x" + std::to_string(size.rows))
                                       .c_str(),
                                   redraw, depth.depth, size.columns, size.rows)
          ->Unit(benchmark::kMicrosecond);
  return true;
}();

}  // namespace
