// One whole frame of each renderer and each of its stages, on the engine alone: the
// present is a copy into a local frame, as the platform's is into video memory. A stage
// alone runs on the state of frame 100. The stages compute at the width chosen at start
// (four doubles a register where the processor has AVX); <program>/frame_two_lanes is a
// whole frame at two, as on a processor without AVX.
//
// Run with --benchmark_repetitions=10 --benchmark_report_aggregates_only=true and read
// the medians.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "harness/engine_harness.h"

namespace {

using namespace mode13::test;

// The cost of a frame changes as the spring turns and breathes, so one iteration is a
// whole period of the motion, 1024 frames from the second on; the counter is per frame.
constexpr int framesInPeriod = 1024;

void wholeFrame(benchmark::State& state, std::span<const NamedStage> stages, int roundingMode,
                bool atTwoLanes) {
  const RoundingMode mode(roundingMode);
  StageWidth width;
  if (atTwoLanes) width.choose(2);
  startEngine();
  runFrame(stages);
  for (auto _ : state) {
    for (int f = 0; f < framesInPeriod; ++f) runFrame(stages);
    benchmark::DoNotOptimize(presentedFrame);
  }
  state.counters["per_frame"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * framesInPeriod,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// A stage alone, on the state of a frame in mid-animation, called again and again. The
// stages that work in place or draw get their inputs back, untimed, before each call.
SpringVertex projectedFrom[4096];
SpringVertex normalsFrom[2048];
SpringVertex lightFrom;

bool worksInPlace(Stage stage) {
  return stage == projectVertices || stage == projectLight || stage == weightNormalsByLight ||
         stage == drawLit || stage == drawNormalShaded;
}

void restoreInputs(Stage stage) {
  if (stage == projectVertices) std::memcpy(rotatedVertices, projectedFrom, sizeof projectedFrom);
  if (stage == projectLight) lightPoint = lightFrom;
  if (stage == weightNormalsByLight) std::memcpy(vertexNormals, normalsFrom, sizeof normalsFrom);
  if (stage == drawLit || stage == drawNormalShaded) {
    clearDepthBuffer();
    clearFrameBuffer();
  }
}

void oneStage(benchmark::State& state, std::span<const NamedStage> stages, std::size_t index,
              int roundingMode) {
  const RoundingMode mode(roundingMode);
  startEngine();
  for (int f = 0; f < 100; ++f) runFrame(stages);
  runFrame(stages.first(index));
  std::memcpy(projectedFrom, rotatedVertices, sizeof projectedFrom);
  std::memcpy(normalsFrom, vertexNormals, sizeof normalsFrom);
  lightFrom = lightPoint;
  const Stage stage = stages[index].run;
  const bool restores = worksInPlace(stage);
  for (auto _ : state) {
    if (restores) {
      state.PauseTiming();
      restoreInputs(stage);
      state.ResumeTiming();
    }
    stage();
  }
}

double smallest(const std::vector<double>& values) {
  return *std::min_element(values.begin(), values.end());
}

void registerProgram(const char* program, std::span<const NamedStage> stages, int roundingMode) {
  for (const bool atTwoLanes : {false, true})
    benchmark::RegisterBenchmark(
        (std::string(program) + (atTwoLanes ? "/frame_two_lanes" : "/frame")).c_str(), wholeFrame,
        stages, roundingMode, atTwoLanes)
        ->Unit(benchmark::kMicrosecond)
        ->ComputeStatistics("min", smallest);
  for (std::size_t i = 0; i < stages.size(); ++i)
    benchmark::RegisterBenchmark((std::string(program) + "/" + stages[i].name).c_str(), oneStage,
                                 stages, i, roundingMode)
        ->Unit(benchmark::kMicrosecond)
        ->ComputeStatistics("min", smallest);
}

const bool registered = [] {
  registerProgram("springlit", springlitFrame, FE_TONEAREST);
  registerProgram("springnormal", springnormalFrame, FE_TOWARDZERO);
  return true;
}();

}  // namespace
