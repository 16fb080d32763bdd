// The encoders on springlit's own frames: a PNG of each, and each as the next frame of a
// GIF (the changed rectangle and its LZW codes). The frames are 64 of the motion, from
// frame 100, made before timing; the counter is per frame, with the bytes written.

#include <benchmark/benchmark.h>

#include <cfenv>
#include <vector>

#include "harness/engine_harness.h"
#include "platform/capture/changed_rect.h"
#include "platform/capture/gif_blocks.h"
#include "platform/capture/png_file.h"

namespace {

using namespace mode13::test;

constexpr int frameCount = 64;

const std::vector<pc::ScreenImage>& springlitFrames() {
  static const std::vector<pc::ScreenImage> frames = [] {
    const RoundingMode mode(FE_TONEAREST);
    startEngine();
    for (int f = 0; f < 100; ++f) runFrame(springlitFrame);
    std::vector<pc::ScreenImage> made;
    for (int f = 0; f < frameCount; ++f) {
      runFrame(springlitFrame);
      pc::ScreenImage image;
      image.width = pc::screenColumns;
      image.height = pc::screenRows;
      image.pixels.assign(presentedFrame, presentedFrame + pc::frameBytes);
      for (int i = 0; i < 256; ++i)
        image.palette[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i)};
      made.push_back(std::move(image));
    }
    return made;
  }();
  return frames;
}

void perFrame(benchmark::State& state, std::size_t bytes) {
  const double frames = static_cast<double>(state.iterations()) * frameCount;
  state.counters["per_frame"] = benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["bytes_per_frame"] = static_cast<double>(bytes) / frameCount;
}

void pngOfEachFrame(benchmark::State& state) {
  const auto& frames = springlitFrames();
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    for (const pc::ScreenImage& frame : frames) bytes += pc::indexedPng(frame).size();
  }
  perFrame(state, bytes);
}

void gifFrameOfEach(benchmark::State& state) {
  const auto& frames = springlitFrames();
  std::size_t bytes = 0;
  std::string out;
  for (auto _ : state) {
    bytes = 0;
    for (std::size_t f = 1; f < frames.size(); ++f) {
      out.clear();
      pc::PixelRect rect = pc::changedRect(frames[f - 1], frames[f]);
      if (rect.width == 0) rect = {0, 0, 1, 1};
      pc::appendGifFrame(out, frames[f], rect, 2, false);
      bytes += out.size();
    }
  }
  perFrame(state, bytes);
}

BENCHMARK(pngOfEachFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(gifFrameOfEach)->Unit(benchmark::kMillisecond);

}  // namespace
