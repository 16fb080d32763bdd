// A file-size limit (`ulimit -f`) reached while recording, capturing or keeping the text
// font is a full disk: one line naming the file, no file left unfinished, and the exit
// code a full disk gives (125; chargen's own, since the font is only kept for later).
// The limit's signal is not ignored here, as a shell's `ulimit -f` leaves it.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

namespace mode13::test {
namespace {

std::vector<std::string> limitedTo(int bytes) { return {"prlimit", "--fsize=" + std::to_string(bytes)}; }

bool hiddenFileIn(const std::string& folder) {
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    if (entry.path().filename().string().starts_with(".")) return true;
  return false;
}

TEST(FileSizeLimit, ARecordingPastItIsNotWrittenAndTheRunEndsWith125) {
  const TempDir dir;
  const std::string path = dir.file("run.gif");
  const auto run = runProgram({.program = "springlit",
                               .env = {{"MODE13_KEYS", "@100{Esc down}"}, {"MODE13_RECORD", path}},
                               .prefix = limitedTo(60000)});
  EXPECT_EQ(run.exitCode, 125);
  EXPECT_EQ(run.err, "mode13: recording not written: " + path + ": File too large\n");
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(FileSizeLimit, ACapturePastItEndsTheRunWith125InOneLine) {
  const TempDir dir;
  const auto run = runProgram({.program = "springlit",
                               .env = {{"MODE13_KEYS", "@20{Esc down}"}, {"MODE13_CAPTURE", dir.path()}},
                               .prefix = limitedTo(4000)});
  EXPECT_EQ(run.exitCode, 125);
  EXPECT_TRUE(run.err.starts_with("mode13: MODE13_CAPTURE")) << run.err;
  EXPECT_NE(run.err.find("File too large\n"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  EXPECT_FALSE(hiddenFileIn(dir.path()));
}

TEST(FileSizeLimit, ChargenSaysTheFontIsNotKeptAndKeepsItsExitCode) {
  const TempDir dir;
  writeFile(dir.file("font.bin"), std::string(4096, '\x5a'));
  const std::string state = dir.file("state");
  const auto run = runProgram({.program = "chargen",
                               .args = {dir.file("font.bin")},
                               .env = {{"XDG_STATE_HOME", state}},
                               .prefix = limitedTo(1000)});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(run.err.starts_with("mode13: cannot keep the text font: ")) << run.err;
  EXPECT_NE(run.err.find("File too large\n"), std::string::npos) << run.err;
  EXPECT_FALSE(std::filesystem::exists(state) && hiddenFileIn(state));
}

}  // namespace
}  // namespace mode13::test
