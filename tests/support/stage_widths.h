#pragma once

// Tests of the engine run at each width of its stages that the build has: two doubles a
// register, and in the x86-64 build four, skipped where the processor has no AVX. A suite's
// fixture derives from AtEachStageWidth (with the width as its whole parameter) or keeps a
// StageWidth of its own.

#include <gtest/gtest.h>

#include <string>

#include "harness/engine_harness.h"

namespace mode13::test {

inline constexpr const char* noAvxHere = "the processor cannot run four lanes: it has no AVX";

inline std::string laneCountName(std::int32_t lanes) {
  return lanes == 4 ? "FourLanes" : "TwoLanes";
}

class AtEachStageWidth : public ::testing::TestWithParam<std::int32_t> {
 protected:
  void SetUp() override {
    if (!width_.choose(GetParam())) GTEST_SKIP() << noAvxHere;
  }

 private:
  StageWidth width_;
};

inline const auto eachStageWidth = ::testing::ValuesIn(builtStageLaneCounts);

inline std::string laneCountParamName(const ::testing::TestParamInfo<std::int32_t>& info) {
  return laneCountName(info.param);
}

}  // namespace mode13::test
