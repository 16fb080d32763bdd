// The terminal display's cost of one redraw of springlit: the picture's cells sampled
// from the screen and the output that brings the terminal from the last picture to this
// one, in true colour, 256 colours and the Linux console's 16, at three terminal sizes.
// The frames are springlit's own, drawn once before timing; each iteration is the redraw
// of the next. Then the nearest of the 256 colours, found directly and by measuring every
// entry, and terminal_nearest/every_colour_checked, which compares the two for all 2^24
// colours (about a minute of processor time, on up to 6 threads): `differing` must be 0.
//
// Run with --benchmark_repetitions=10 --benchmark_report_aggregates_only=true and read
// the medians.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cfenv>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "harness/engine_harness.h"
#include "platform/hosts/terminal/cell_painter.h"
#include "platform/hosts/terminal/half_blocks.h"
#include "platform/hosts/terminal/palette_256.h"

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
    for (int n = 0; n < 64; ++n)
      screen.palette[n] = {0, pc::scale6To8(static_cast<std::uint8_t>(n)), 0};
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

// The same 4096 colours, spread over the whole cube, for both ways of finding the nearest.
std::vector<pc::Rgb8> spreadColours() {
  std::vector<pc::Rgb8> colours;
  std::uint32_t state = 1;
  for (int i = 0; i < 4096; ++i) {
    state = state * 1664525u + 1013904223u;
    colours.push_back({static_cast<std::uint8_t>(state >> 24),
                       static_cast<std::uint8_t>(state >> 16),
                       static_cast<std::uint8_t>(state >> 8)});
  }
  return colours;
}

void nearest(benchmark::State& state, std::uint8_t (*find)(pc::Rgb8)) {
  const auto colours = spreadColours();
  for (auto _ : state)
    for (const pc::Rgb8 colour : colours) benchmark::DoNotOptimize(find(colour));
  state.counters["per_colour"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * colours.size(),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void everyColourChecked(benchmark::State& state) {
  const int threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 6u));
  std::atomic<long> differing = 0;
  for (auto _ : state) {
    std::vector<std::thread> workers;
    for (int first = 0; first < threads; ++first)
      workers.emplace_back([&, first] {
        for (int red = first; red < 256; red += threads)
          for (int green = 0; green < 256; ++green)
            for (int blue = 0; blue < 256; ++blue) {
              const pc::Rgb8 colour{static_cast<std::uint8_t>(red),
                                    static_cast<std::uint8_t>(green),
                                    static_cast<std::uint8_t>(blue)};
              if (pc::nearestPaletteColour(colour) != pc::nearestPaletteColourBySearch(colour))
                ++differing;
            }
      });
    for (std::thread& worker : workers) worker.join();
  }
  state.counters["differing"] = static_cast<double>(differing.load());
}

const bool registered = [] {
  const struct {
    const char* name;
    pc::ColourDepth depth;
  } depths[] = {{"true_colour", pc::ColourDepth::trueColour},
                {"256_colours", pc::ColourDepth::palette256},
                {"16_colours", pc::ColourDepth::console16}};
  const struct { int columns, rows; } sizes[] = {{80, 25}, {160, 50}, {320, 120}};
  for (const auto& size : sizes)
    for (const auto& depth : depths)
      benchmark::RegisterBenchmark((std::string("terminal_redraw/") + depth.name + "/" +
                                    std::to_string(size.columns) + "x" + std::to_string(size.rows))
                                       .c_str(),
                                   redraw, depth.depth, size.columns, size.rows)
          ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("terminal_nearest/direct", nearest, pc::nearestPaletteColour)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("terminal_nearest/search", nearest, pc::nearestPaletteColourBySearch)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("terminal_nearest/every_colour_checked", everyColourChecked)
      ->Unit(benchmark::kSecond)
      ->Iterations(1)
      ->UseRealTime();
  return true;
}();

}  // namespace
