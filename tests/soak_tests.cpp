// Long runs: the renderers for 200000 frames, with the heap measured, and shipfly's three
// phases over a bitmap of several megabytes. The sanitizer build runs the same tests, so
// any out-of-bounds access or undefined behaviour on the way fails them.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "harness/engine_harness.h"
#include "tests/support/final_state.h"
#include "tests/support/indexed_png.h"
#include "tests/support/pinned_frame.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

namespace mode13::test {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif

// The motion (the spring's turns and breathing, the light's circle) repeats every 1024
// frames, so frame 200000 shows what frame 320 shows, but for the frame-rate readout: it
// counts the frames of the clock's last second, which depends on where the ticks fall.
struct Soak {
  const char* program;
  std::uint64_t frame320;  // the hash of frame 320 without its readout
};

void PrintTo(const Soak& soak, std::ostream* out) { *out << soak.program; }

std::string frameFile(const TempDir& dir, int frame) {
  char name[32];
  std::snprintf(name, sizeof name, "frame_%05d.png", frame);
  return dir.file(name);
}

pc::ScreenImage withoutReadout(pc::ScreenImage image) {
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      if (inReadout(x, y)) image.pixels[y * image.width + x] = 0;
  return image;
}

class RendererSoak : public testing::TestWithParam<Soak> {
 protected:
  ::testing::AssertionResult isFrame320(const TempDir& dir, int frame) {
    return pinnedPicture(withoutReadout(readIndexedPng(frameFile(dir, frame))),
                         GetParam().frame320, "frame-" + std::to_string(frame));
  }
};

TEST_P(RendererSoak, RunsTwoHundredThousandFramesAndTheLastIsExact) {
  TempDir dir;
  const auto result = runProgram({.program = GetParam().program,
                                  .env = {{"MODE13_KEYS", "@200000{Esc down}"},
                                          {"MODE13_MAX_FRAMES", "200001"},
                                          {"MODE13_CAPTURE", dir.path()},
                                          {"MODE13_CAPTURE_FRAMES", "200000"}},
                                  .timeoutSeconds = 3000});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(FinalState(dir.path())["frames"], "200000");
  EXPECT_TRUE(isFrame320(dir, 200000));
}

// The pinned picture is frame 320's, and the next lap's.
TEST_P(RendererSoak, TheLastFramesPictureIsFrame320sAndTheNextLaps) {
  TempDir dir;
  const auto result = runProgram({.program = GetParam().program,
                                  .env = {{"MODE13_KEYS", "@1344{Esc down}"},
                                          {"MODE13_CAPTURE", dir.path()},
                                          {"MODE13_CAPTURE_FRAMES", "320,1344"}}});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_TRUE(isFrame320(dir, 320));
  EXPECT_TRUE(isFrame320(dir, 1344));
}

unsigned long long allocationsOver(const char* program, int frames) {
  TempDir dir;
  const auto result = runProgram(
      {.program = program,
       .env = {{"MODE13_KEYS", "@" + std::to_string(frames) + "{Esc down}"},
               {"LD_PRELOAD", MODE13_COUNT_ALLOCATIONS},
               {"MODE13_ALLOCATION_COUNT", dir.file("count")}}});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  return std::stoull(readFile(dir.file("count")));
}

TEST_P(RendererSoak, AllocatesNothingInTheFrameLoop) {
  if (sanitized) GTEST_SKIP() << "the sanitizers' own allocator cannot be counted by preloading";
  const auto few = allocationsOver(GetParam().program, 10);
  const auto many = allocationsOver(GetParam().program, 5000);
  EXPECT_GT(few, 0u);  // the start allocates: the count does see the program
  EXPECT_EQ(many, few);
}

INSTANTIATE_TEST_SUITE_P(BothRenderers, RendererSoak,
                         testing::Values(Soak{"springlit", 155116707079580978u},
                                         Soak{"springnormal", 55646704302653577u}),
                         [](const auto& info) { return std::string(info.param.program); });

// An 8-bit picture 100 pixels wide and 40000 lines high, about 4 MB, with a full colour
// table: every frame of every phase reads all of it.
std::string largeBitmap() {
  constexpr int width = 100, height = 40000, pixelOffset = 1078;
  const std::uint32_t fileSize = pixelOffset + width * height;
  std::string bmp(fileSize, '\0');
  auto put32 = [&](int at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bmp[at + i] = static_cast<char>(v >> (8 * i));
  };
  bmp[0] = 'B';
  bmp[1] = 'M';
  put32(2, fileSize);
  put32(10, pixelOffset);
  put32(14, 40);
  put32(18, width);
  put32(22, height);
  bmp[26] = 1;
  bmp[28] = 8;
  put32(46, 256);
  for (int i = 0; i < 256; ++i) put32(54 + 4 * i, 0x00010101u * i);
  // Every value but 26, which would end the picture.
  for (int i = 0; i < width * height; ++i) bmp[pixelOffset + i] = static_cast<char>(i % 25 + 27);
  return bmp;
}

TEST(ShipflySoak, FliesAllThreePhasesOverAPictureOfSeveralMegabytes) {
  TempDir dir;
  writeFile(dir.file("big.bmp"), largeBitmap());
  const auto result = runProgram({.program = "shipfly",
                                  .env = {{"MODE13_KEYS", "big.bmp{Enter}{Space}@3x@6y@9z"},
                                          {"MODE13_CAPTURE", dir.path()},
                                          {"MODE13_CAPTURE_FRAMES", "9"}},
                                  .workingDirectory = dir.path(),
                                  .timeoutSeconds = 600});
  EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
  EXPECT_EQ(FinalState(dir.path())["frames"], "9");
}

}  // namespace
}  // namespace mode13::test
