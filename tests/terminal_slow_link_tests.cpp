// The terminal display behind a slow link (the relay of bench/: a 2 MB queue delivered at
// a fixed rate, as a remote shell makes it): the far terminal stays about one redraw
// behind, so Escape gives it back its main screen soon. The bounds are loose, far above
// what the relay measures on a quiet machine (bench/RESULTS.md) and far below what an
// unpaced display takes (the whole queue: over 10 s at 200 kB/s).

#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <sstream>
#include <string>

#include "tests/support/program_run.h"

namespace mode13::test {
namespace {

// The relay's line of figures, name=value.
std::map<std::string, double> figures(const std::string& line) {
  std::map<std::string, double> result;
  std::istringstream words(line);
  for (std::string word; words >> word;)
    if (const std::size_t equals = word.find('='); equals != std::string::npos)
      result[word.substr(0, equals)] = std::atof(word.substr(equals + 1).c_str());
  return result;
}

std::map<std::string, double> relay(const std::string& rate) {
  const ProgramResult result = runProgram({.program = "slow_link_relay",
                                           .args = {"--rate=" + rate, "--run=3", "--",
                                                    programPath("springlit")},
                                           .timeoutSeconds = 120});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  std::cout << "the relay's figures: " << result.out;  // shown where a bound fails
  return figures(result.out);
}

TEST(SlowLink, At200kBEscapeRestoresTheFarTerminalSoon) {
  auto link = relay("200000");
  EXPECT_EQ(link["exit_status"], 0);
  EXPECT_GE(link["escape_to_main_screen_s"], 0) << "the main screen never came";
  EXPECT_LT(link["escape_to_main_screen_s"], 3);
  EXPECT_LT(link["max_behind_s"], 3);
  EXPECT_GT(link["redraws_per_s"], 1);
}

TEST(SlowLink, At1MBTheFarTerminalStillSeesRedraws) {
  auto link = relay("1000000");
  EXPECT_EQ(link["exit_status"], 0);
  EXPECT_LT(link["max_behind_s"], 1);
  EXPECT_GT(link["redraws_per_s"], 3);
}

}  // namespace
}  // namespace mode13::test
