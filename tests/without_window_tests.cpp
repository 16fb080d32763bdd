// A build without the window host (MODE13_WINDOW off): a program asked for the window
// says in one line that it has none and exits 125; left to choose, it takes the terminal
// even where a graphical display is named.

#include <gtest/gtest.h>

#include <string>

#include "tests/support/program_run.h"
#include "tests/support/pty_job.h"

namespace mode13::test {
namespace {

class WithoutTheWindowHost : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (MODE13_WINDOW_HOST) GTEST_SKIP() << "this build has the window host";
  }
};

TEST_P(WithoutTheWindowHost, AskedForTheWindowItSaysItHasNoneAndExits125) {
  const ProgramResult result =
      runProgram({.program = GetParam(), .env = {{"MODE13_DISPLAY", "window"}}, .timeoutSeconds = 60});
  EXPECT_EQ(result.exitCode, 125);
  EXPECT_EQ(result.out, "");
  EXPECT_NE(result.err.find("built without the window display"), std::string::npos) << result.err;
  EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
}

// The terminal host asks the terminal what it is as it opens.
TEST_P(WithoutTheWindowHost, LeftToChooseItTakesTheTerminal) {
  PtyJob job({.program = GetParam(), .env = {{"DISPLAY", ":0"}}, .prefix = {"env", "-u", "MODE13_DISPLAY"}});
  EXPECT_TRUE(job.waitFor(sequence::attributesQuery, std::chrono::seconds(30))) << job.output();
}

INSTANTIATE_TEST_SUITE_P(ProgramsThatShowAScreen, WithoutTheWindowHost,
                         ::testing::Values("springlit", "springnormal", "shipfly"));

}  // namespace
}  // namespace mode13::test
