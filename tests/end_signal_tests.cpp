// SIGTERM and SIGHUP end a program as closing its window does: the recording and the
// final captures are written whole, and the process then ends with the signal. A program
// stuck inside a frame ends anyway.

#include <signal.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/indexed_png.h"
#include "tests/support/background_program.h"
#include "tests/support/eventually.h"
#include "tests/support/gif_frames.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace mode13::test;
using namespace std::chrono_literals;

struct EndCase {
  const char* name;
  int signal;
};
void PrintTo(const EndCase& c, std::ostream* out) { *out << c.name; }

bool hiddenFileIn(const std::string& folder) {
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    if (entry.path().filename().string().starts_with(".")) return true;
  return false;
}

class EndedBySignal : public testing::TestWithParam<EndCase> {};

TEST_P(EndedBySignal, WritesTheRecordingAndTheFinalCapturesThenEndsWithTheSignal) {
  const TempDir dir;
  const auto program = startProgram({.program = "springlit",
                                     .env = {{"MODE13_CAPTURE", dir.file("capture")},
                                             {"MODE13_CAPTURE_FRAMES", "5"},
                                             {"MODE13_RECORD", dir.file("run.gif")}}});
  ASSERT_TRUE(eventually([&] { return std::filesystem::exists(dir.file("capture/frame_00005.png")); }))
      << program->err();
  program->signal(GetParam().signal);
  ASSERT_TRUE(program->waitForExit(20s)) << "still running";
  EXPECT_EQ(program->endingSignal(), GetParam().signal) << program->err();
  EXPECT_EQ(program->err(), "");

  const auto frames = readGifFrames(dir.file("run.gif"));
  ASSERT_GE(frames.size(), 2u);  // of five frames or more, at most every second one
  const pc::ScreenImage last = mode13::test::readIndexedPng(dir.file("capture/final.png"));
  EXPECT_EQ(frames.back().image.pixels, last.pixels) << "the recording ends on the final screen";
  for (const char* name : {"final.txt", "final-state.txt", "final-font.bin"})
    EXPECT_TRUE(std::filesystem::exists(dir.file("capture/") + name)) << name;
  EXPECT_FALSE(hiddenFileIn(dir.path())) << "a temporary file was left";
}

INSTANTIATE_TEST_SUITE_P(TermAndHup, EndedBySignal,
                         testing::Values(EndCase{"SIGTERM", SIGTERM}, EndCase{"SIGHUP", SIGHUP}),
                         [](const auto& info) { return std::string(info.param.name); });

// Every other signal that ends the process still ends it with its own status, without
// the recording, but removes the recording's unfinished file.
class EndedAtOnceBySignal : public testing::TestWithParam<EndCase> {};

TEST_P(EndedAtOnceBySignal, LeavesNoUnfinishedFile) {
  const TempDir dir;
  const auto program = startProgram({.program = "springlit",
                                     .env = {{"MODE13_RECORD", dir.file("run.gif")},
                                             {"ASAN_OPTIONS", "handle_segv=0:handle_abort=0"}}});
  ASSERT_TRUE(eventually([&] { return hiddenFileIn(dir.path()); })) << program->err();
  program->signal(GetParam().signal);
  ASSERT_TRUE(program->waitForExit(20s)) << "still running";
  EXPECT_EQ(program->endingSignal(), GetParam().signal) << program->err();
  EXPECT_FALSE(hiddenFileIn(dir.path())) << "the unfinished recording was left";
}

INSTANTIATE_TEST_SUITE_P(
    OtherSignals, EndedAtOnceBySignal,
    testing::Values(EndCase{"SIGUSR1", SIGUSR1}, EndCase{"SIGUSR2", SIGUSR2}, EndCase{"SIGALRM", SIGALRM},
                    EndCase{"SIGPIPE", SIGPIPE}, EndCase{"SIGQUIT", SIGQUIT},
                    EndCase{"SIGVTALRM", SIGVTALRM}, EndCase{"SIGPROF", SIGPROF},
                    EndCase{"SIGSEGV", SIGSEGV}, EndCase{"SIGABRT", SIGABRT},
                    EndCase{"SIGRTMIN", SIGRTMIN}),
    [](const auto& info) { return std::string(info.param.name); });

// shipfly's first flight reads its picture to the end every frame: /dev/zero never ends.
// The recording cannot be finished, and its temporary file goes.
TEST(EndedBySignalWhenStuck, AProgramStuckInsideAFrameEndsWithTheSignalAnyway) {
  const TempDir dir;
  const auto program = startProgram({.program = "shipfly",
                                     .env = {{"MODE13_KEYS", "/dev/zero{Enter}{Space}"},
                                             {"MODE13_RECORD", dir.file("run.gif")}}});
  std::this_thread::sleep_for(500ms);
  ASSERT_FALSE(program->waitForExit(0ms)) << program->err();
  program->signal(SIGTERM);
  ASSERT_TRUE(program->waitForExit(20s)) << "still running";
  EXPECT_EQ(program->endingSignal(), SIGTERM) << program->err();
  EXPECT_FALSE(hiddenFileIn(dir.path())) << "the unfinished recording was left";
}

// A second ending signal, other than the copies of a hangup, ends at once a program that
// has not taken the first. The pending signals allowed are none, so no grace timer can be
// made: only the second signal can end shipfly stuck in its frame.
struct SecondSignalCase {
  const char* name;
  int first, second;
};
void PrintTo(const SecondSignalCase& c, std::ostream* out) { *out << c.name; }

class EndedAtOnceBySecondSignal : public testing::TestWithParam<SecondSignalCase> {};

TEST_P(EndedAtOnceBySecondSignal, WhileStuckInsideAFrame) {
  const TempDir dir;
  const auto program = startProgram({.program = "shipfly",
                                     .env = {{"MODE13_KEYS", "/dev/zero{Enter}{Space}"},
                                             {"MODE13_RECORD", dir.file("run.gif")}},
                                     .prefix = {"prlimit", "--sigpending=0"}});
  std::this_thread::sleep_for(500ms);  // into the picture that never ends
  program->signal(GetParam().first);
  std::this_thread::sleep_for(200ms);  // the first taken on its own, not with the second
  ASSERT_FALSE(program->waitForExit(0ms)) << "ended by the first signal: " << program->err();
  program->signal(GetParam().second);
  ASSERT_TRUE(program->waitForExit(20s)) << "the second signal did not end it";
  EXPECT_EQ(program->endingSignal(), GetParam().first) << program->err();
  EXPECT_FALSE(hiddenFileIn(dir.path())) << "the unfinished recording was left";
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, EndedAtOnceBySecondSignal,
    testing::Values(SecondSignalCase{"TermAfterHup", SIGHUP, SIGTERM}, SecondSignalCase{"HupAfterTerm", SIGTERM, SIGHUP},
                    SecondSignalCase{"TermTwice", SIGTERM, SIGTERM}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
