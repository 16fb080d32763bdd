// Both spring programs run end to end on the none host: frames 1, 2 and 256 captured,
// checked by their properties and against the engine run in-process at each width of its
// stages, then pinned; and the same frames on an emulated processor without AVX.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "harness/engine_harness.h"
#include "tests/support/indexed_png.h"
#include "tests/support/final_state.h"
#include "tests/support/pinned_frame.h"
#include "tests/support/program_run.h"
#include "tests/support/stage_widths.h"
#include "tests/support/temp_dir.h"

namespace pc {
// GoogleTest finds this overload through the argument's namespace, so it has to sit in pc beside
// Rgb8. The int casts print the channels as numbers, where a character-sized type would stream as
// a character.
void PrintTo(const Rgb8& colour, std::ostream* out) {
  *out << "(" << int(colour.red) << ", " << int(colour.green) << ", " << int(colour.blue) << ")";
}
}  // namespace pc

namespace mode13::test {
namespace {

// The parameter of the tests below. The span only views its list of stages, so that list has to
// outlive the tests.
struct Program {
  const char* name;
  std::span<const NamedStage> frame;
  // The FE_ constant the in-process run computes under; under another one its pixels could differ
  // from the captured ones.
  int roundingMode;
  // Indexed in step with capturedFrames.
  std::uint64_t hashes[3];  // of frames 1, 2 and 256
};

const Program programs[] = {
    {"springlit",
     springlitFrame,
     FE_TONEAREST,
     {337525957385348881u, 9352884799305553565u, 16783975436555406697u}},
    {"springnormal",
     springnormalFrame,
     FE_TOWARDZERO,
     {4039676186478244783u, 1856777389614949314u, 16542327998567279406u}},
};
// Has to name the same frames as the capture list in runToFrame256, and in ascending order,
// because the in-process engine only steps forward.
constexpr int capturedFrames[] = {1, 2, 256};

// Without this, GoogleTest would show a failing parameter as raw bytes.
void PrintTo(const Program& program, std::ostream* out) { *out << program.name; }

// The number is padded to five digits, so frame 256 is read from frame_00256.png.
std::string frameFile(const TempDir& dir, int frame) {
  char name[32];
  std::snprintf(name, sizeof name, "frame_%05d.png", frame);
  return dir.file(name);
}

// Runs the program through prefix (if any) to frame 256, capturing the frames pinned.
ProgramResult runToFrame256(const Program& program, const TempDir& dir,
                            std::vector<std::string> prefix = {}) {
  // Escape goes down at frame 256, the last one captured, so the run ends as soon as it has
  // delivered everything the tests read.
  return runProgram({.program = program.name,
                     .env = {{"MODE13_KEYS", "@256{Esc down}"},
                             {"MODE13_CAPTURE", dir.path()},
                             {"MODE13_CAPTURE_FRAMES", "1,2,256"}},
                     .prefix = std::move(prefix)});
}

// For the tests that do not depend on the in-process stages, so that they run once per program and
// not once per width.
class SpringFrames : public ::testing::TestWithParam<Program> {};

// A program, and the width of the stages in-process.
class CapturedSpringFrames : public ::testing::TestWithParam<std::tuple<Program, std::int32_t>> {
 protected:
  // A skip raised in SetUp also keeps the test body from running, so the body can rely on the
  // width having been chosen.
  void SetUp() override {
    if (!width_.choose(std::get<1>(GetParam()))) GTEST_SKIP() << noAvxHere;
  }

 private:
  // A member, not a local of SetUp, so that it lives until the test body is done.
  StageWidth width_;
};

// Checks each captured picture three ways: pixel by pixel against presentedFrame, by the colours
// allowed in each region, and by its pinned hash.
TEST_P(CapturedSpringFrames, AreTheEnginesAndStayInTheirColours) {
  const Program& program = std::get<0>(GetParam());
  TempDir dir;
  const ProgramResult result = runToFrame256(program, dir);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "");

  // The same frames in-process; there the clock stays in second 0, so the readout shows
  // twenty zeros throughout, as the program's does in frames 1 and 2.
  const RoundingMode mode(program.roundingMode);
  // Comes after the rounding mode is set, so that whatever the start computes is rounded as the
  // frames are.
  startEngine();
  int frame = 0;
  for (int i = 0; i < 3; ++i) {
    const int n = capturedFrames[i];
    // The engine's state carries over from one captured frame to the next: this runs 1 frame, then
    // 1 more, then 254 more.
    while (frame < n) {
      runFrame(program.frame);
      ++frame;
    }
    const pc::ScreenImage image = mode13::test::readIndexedPng(frameFile(dir, n));
    ASSERT_EQ(image.width, 320);
    ASSERT_EQ(image.height, 200);
    int marker = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) {
        const int at = y * 320 + x;
        const std::uint8_t colour = image.pixels[at];
        // The readout is judged first and then skipped, since its colour 64 would fail the rules
        // for either region below. By frame 256 the program's clock may have moved on, so there
        // only the two colours are checked, not the digits.
        if (inReadout(x, y)) {
          ASSERT_TRUE(colour == 0 || colour == 64) << n << ": " << x << "," << y;
          if (n < 256) {
            ASSERT_EQ(colour, presentedFrame[at]) << n << ": readout " << x << "," << y;
          }
          continue;
        }
        ASSERT_EQ(colour, presentedFrame[at]) << "frame " << n << ": " << x << "," << y;
        // Counted before the region is looked at, because colour 67 may appear inside the drawing
        // window or outside it.
        marker += colour == 67;
        if (inDrawingWindow(x, y)) {
          ASSERT_TRUE(colour <= 63 || colour == 67 || colour == 255) << n << ": " << int(colour);
        } else {
          ASSERT_TRUE(colour == 0 || colour == 67) << n << ": " << x << "," << y;
        }
      }
    // Zero passes as well: a frame need not show a pixel of colour 67.
    EXPECT_LE(marker, 1) << "frame " << n;
    EXPECT_TRUE(pinnedPicture(image, program.hashes[i], "frame-" + std::to_string(n)));
  }
}

// Compares with the same pinned hashes as the native run, so the pictures must match to the pixel
// whichever instructions drew them. Westmere is a processor model that predates AVX.
TEST_P(SpringFrames, OnAProcessorWithoutAvxTheFramesAreTheSame) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the emulator cannot run the programs of a sanitizer build";
#endif
  if (programsAreEmulated()) GTEST_SKIP() << "the programs are built for another processor";
  // The shell returns non-zero when the emulator is missing, which skips the test instead of
  // failing it.
  if (std::system("qemu-x86_64 -version > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "needs qemu-x86_64 (qemu-user)";
  const Program& program = GetParam();
  TempDir dir;
  const ProgramResult result = runToFrame256(program, dir, {"qemu-x86_64", "-cpu", "Westmere"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  for (int i = 0; i < 3; ++i) {
    const pc::ScreenImage image = mode13::test::readIndexedPng(frameFile(dir, capturedFrames[i]));
    // Covers the pixel indices only; the palette has its own test below.
    EXPECT_EQ(hashBytes(image.pixels), program.hashes[i])
        << program.name << " frame " << capturedFrames[i];
  }
}

// The capture's 8-bit colours: the DAC's 6-bit levels 0 to 63 spread over 0 to 255.
constexpr std::uint8_t greenRamp[64] = {
    0,   4,   8,   12,  16,  20,  24,  28,  32,  36,  40,  44,  48,  52,  56,  60,
    64,  68,  72,  76,  80,  85,  89,  93,  97,  101, 105, 109, 113, 117, 121, 125,
    129, 133, 137, 141, 145, 149, 153, 157, 161, 165, 170, 174, 178, 182, 186, 190,
    194, 198, 202, 206, 210, 214, 218, 222, 226, 230, 234, 238, 242, 246, 250, 255};

TEST_P(SpringFrames, ThePaletteIsTheGreenRampAndTheReadoutsInk) {
  const Program& program = GetParam();
  TempDir dir;
  const ProgramResult result = runProgram({.program = program.name,
                                           .env = {{"MODE13_KEYS", "@1{Esc down}"},
                                                   {"MODE13_CAPTURE", dir.path()},
                                                   {"MODE13_CAPTURE_FRAMES", "1"}}});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const pc::ScreenImage image = mode13::test::readIndexedPng(frameFile(dir, 1));
  // The expected levels are v * 255 / 63 rounded down: level 1 gives 4, level 31 gives 125 and
  // level 62 gives 250.
  for (int n = 0; n < 64; ++n)
    EXPECT_EQ(image.palette[n], (pc::Rgb8{0, greenRamp[n], 0})) << "entry " << n;
  // Bright green in springlit; the default palette's (63, 31, 31) in springnormal.
  const pc::Rgb8 ink = std::string(program.name) == "springlit" ? pc::Rgb8{0, 255, 0}
                                                               : pc::Rgb8{255, 125, 125};
  EXPECT_EQ(image.palette[64], ink);
  EXPECT_EQ(image.palette[67], (pc::Rgb8{255, 222, 125})) << "the default palette's (63, 55, 31)";
}

// No frames are listed for capture, but the directory is still needed, because FinalState reads
// the end state from it.
TEST_P(SpringFrames, EscapeAfterAFrameEndsItInTextModeWithExitZero) {
  const Program& program = GetParam();
  TempDir dir;
  const ProgramResult result =
      runProgram({.program = program.name,
                  .env = {{"MODE13_KEYS", "@3{Esc down}"}, {"MODE13_CAPTURE", dir.path()}}});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  const FinalState state(dir.path());
  EXPECT_EQ(state["frames"], "3");
  EXPECT_EQ(state["mode"], "03");
}

// The buffers the program takes from the heap at start, in order, as valgrind traces them.
std::vector<int> heapBlocksFromTheFrameOn(const char* program) {
  // Valgrind writes its trace to the error stream, so that is the text searched below.
  const ProgramResult result = runProgram({.program = program,
                                           .env = {{"MODE13_KEYS", "@1{Esc down}"}},
                                           .prefix = {"valgrind", "--trace-malloc=yes"}});
  std::vector<int> sizes;
  // Stays set once a block of exactly frameBytes has been seen. Earlier blocks are dropped, and if
  // no such block turns up the list comes back empty.
  bool fromTheFrame = false;
  for (std::size_t at = result.err.find("malloc("); at != std::string::npos;
       at = result.err.find("malloc(", at + 1)) {
    // Skips the seven characters of "malloc(", and stoi stops at the closing bracket:
    // "malloc(64000)" yields 64000.
    const int size = std::stoi(result.err.substr(at + 7));
    fromTheFrame |= size == pc::frameBytes;
    if (fromTheFrame) sizes.push_back(size);
  }
  return sizes;
}

// The whole list is compared, so an extra, missing, resized or reordered block fails the test.
TEST(SpringHeap, EachProgramAllocatesItsOwnBuffersInOrder) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "valgrind cannot run the programs of a sanitizer build";
#endif
  if (programsAreEmulated()) GTEST_SKIP() << "valgrind would trace the emulator's heap";
  if (std::system("valgrind --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "needs valgrind";
  EXPECT_EQ(
      heapBlocksFromTheFrameOn("springlit"),
      (std::vector<int>{64000, 256000, 57344, 48384, 24576, 32768, 8192, 24576, 49152, 49152}));
  // No light vectors, shades or rotated vertices: those are springlit's alone or static.
  EXPECT_EQ(heapBlocksFromTheFrameOn("springnormal"),
            (std::vector<int>{64000, 256000, 57344, 48384, 24576, 24576, 49152}));
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, SpringFrames, ::testing::ValuesIn(programs),
                         [](const auto& info) { return std::string(info.param.name); });
// Combine pairs each program with each width, giving one test per pair.
INSTANTIATE_TEST_SUITE_P(BothProgramsEachWidth, CapturedSpringFrames,
                         ::testing::Combine(::testing::ValuesIn(programs), eachStageWidth),
                         [](const auto& info) {
                           // The name needs both parts: with the program alone, the widths would
                           // produce duplicate test names, which GoogleTest rejects.
                           return std::string(std::get<0>(info.param).name) +
                                  laneCountName(std::get<1>(info.param));
                         });

}  // namespace
}  // namespace mode13::test
