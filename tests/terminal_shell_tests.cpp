// The terminal display as a job of a real interactive bash in tmux: the terminal closed
// under the shell, a stopped job killed, and stops and continues from outside.

#include <signal.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/eventually.h"
#include "tests/support/tmux_shell.h"

namespace mode13::test {
namespace {

using namespace std::chrono_literals;

bool hiddenFileIn(const std::string& folder) {
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    if (entry.path().filename().string().starts_with(".")) return true;
  return false;
}

class TerminalShell : public testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxShell::available()) GTEST_SKIP() << "tmux or bash is not installed";
    shell_.emplace();
  }
  bool exists(const std::string& name) const { return std::filesystem::exists(shell_->dir().file(name)); }
  TmuxShell& shell() { return *shell_; }

  std::optional<TmuxShell> shell_;
};

// The kernel's hangup and bash's copy of it arrive together: one request to end, and
// everything asked for is written.
TEST_F(TerminalShell, ClosingTheTerminalWritesTheRecordingAndTheFinalCaptures) {
  shell().start({.program = "springlit",
                .env = {{"MODE13_RECORD", "run.gif"}, {"MODE13_CAPTURE", "capture"},
                        {"MODE13_CAPTURE_FRAMES", "3"}}});
  ASSERT_TRUE(eventually([&] { return exists("capture/frame_00003.png"); })) << shell().screen();
  shell().closeTerminal();
  ASSERT_TRUE(shell().jobEnds()) << "still running";
  EXPECT_TRUE(exists("run.gif"));
  for (const char* name : {"final.png", "final.txt", "final-state.txt", "final-font.bin"})
    EXPECT_TRUE(exists(std::string("capture/") + name)) << name;
  EXPECT_FALSE(hiddenFileIn(shell().dir().path())) << "a temporary file was left";
}

// bash takes the terminal back from the stopped job; `kill %1` sends SIGTERM and SIGCONT.
TEST_F(TerminalShell, AJobKilledWhileStoppedEndsAtOnceAndLeavesTheShellsTerminalAlone) {
  shell().start({.program = "springlit"});
  ASSERT_TRUE(eventually([&] { return shell().alternateScreen(); })) << shell().screen();
  shell().press("C-z");
  ASSERT_TRUE(shell().shows("Stopped")) << shell().screen();
  shell().run("kill %1");
  EXPECT_TRUE(shell().jobEnds()) << shell().screen();
  // (bash's own word of the end, "Terminated", comes only once it has reaped the job, which
  // on a busy machine it sometimes leaves a zombie for many seconds.)
  shell().run("echo AFTER-THE-JOB");
  ASSERT_TRUE(shell().shows("AFTER-THE-JOB")) << shell().screen();
  EXPECT_FALSE(shell().alternateScreen());
}

// Stopped from outside, bash takes the terminal back; continued from outside, the job is in
// the background until `fg`. The terminal's answers to the program's questions never
// reach the shell's command line meanwhile.
TEST_F(TerminalShell, StopsAndContinuesFromOutsideLeaveNoAnswerOnTheCommandLine) {
  shell().start({.program = "springlit"});
  ASSERT_TRUE(eventually([&] { return shell().alternateScreen(); })) << shell().screen();
  const pid_t job = shell().jobPid();
  for (int round = 0; round < 10; ++round) {
    kill(job, SIGTSTP);
    ASSERT_TRUE(eventually([&] { return shell().jobStopped() && !shell().alternateScreen(); })) << round;
    kill(job, SIGCONT);
    shell().run("fg");
    ASSERT_TRUE(eventually([&] { return shell().alternateScreen() && !shell().jobStopped(); }))
        << round << shell().screen();
  }
  shell().press("Escape");
  ASSERT_TRUE(shell().jobEnds()) << shell().screen();
  shell().run("echo AFTER-THE-JOB");
  ASSERT_TRUE(shell().shows("AFTER-THE-JOB")) << shell().screen();
  const std::string screen = shell().screen();
  EXPECT_EQ(screen.find("2c"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("[?"), std::string::npos) << screen;
}

// On a terminal without an alternate screen (tmux told to have none, as GNU screen comes)
// the picture does not stay under the prompt.
TEST_F(TerminalShell, WithoutAnAlternateScreenThePictureIsClearedOnTheWayOut) {
  shell().setWindowOption("alternate-screen off");
  shell().start({.program = "springlit", .env = {{"COLORTERM", "truecolor"}}});
  ASSERT_TRUE(eventually([&] { return shell().backgroundChanges() > 100; })) << shell().screen();
  shell().press("Escape");
  ASSERT_TRUE(shell().jobEnds());
  shell().run("echo AFTER-THE-JOB");
  ASSERT_TRUE(shell().shows("AFTER-THE-JOB")) << shell().screen();
  EXPECT_EQ(shell().backgroundChanges(), 0) << "the picture is left behind";
}

}  // namespace
}  // namespace mode13::test
