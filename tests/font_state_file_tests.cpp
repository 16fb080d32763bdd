// The file that keeps the adapter's font memory between programs: what is planted in its
// place, programs writing it at the same time, and the folders it makes.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/pc/builtin_font.h"
#include "platform/pc/font_memory.h"
#include "platform/posix/font_state_file.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

namespace {

using mode13::test::ProgramResult;
using mode13::test::ProgramRun;
using mode13::test::readFile;
using mode13::test::runProgram;
using mode13::test::TempDir;
using mode13::test::writeFile;

constexpr std::size_t stateBytes = sizeof(pc::FontMemory::Bytes);

std::string statePath(const std::string& stateHome) { return stateHome + "/mode13/font-memory.bin"; }

// chargen loading `font` (4096 bytes) with this state folder; never near a real console.
ProgramResult loadWithChargen(const std::string& stateHome, const std::string& fontFile) {
  ProgramRun run{.program = "chargen", .args = {fontFile}};
  run.env["XDG_STATE_HOME"] = stateHome;
  run.prefix = {"setsid", "--wait"};
  run.timeoutSeconds = 20;
  return runProgram(run);
}

std::string fontFile(const TempDir& dir, char fill) {
  const std::string path = dir.file(std::string("font-") + fill + ".raw");
  writeFile(path, std::string(4096, fill));
  return path;
}

int lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

mode_t kindAt(const std::string& path) {
  struct stat seen {};
  return lstat(path.c_str(), &seen) == 0 ? seen.st_mode & S_IFMT : 0;
}

void makeSocket(const std::string& path) {
  const int listening = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, path.c_str());
  ASSERT_EQ(bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  close(listening);
}

struct PlantedCase {
  const char* name;
  void (*plant)(const std::string& state, const std::string& victim);
  int linesTold;  // on standard error
};

void PrintTo(const PlantedCase& row, std::ostream* out) { *out << row.name; }

const PlantedCase plantedCases[] = {
    {"LinkAtTheOldTemporaryName",
     [](const std::string& state, const std::string& victim) {
       std::filesystem::create_symlink(victim, state + ".partial");
     },
     0},
    {"LinkInPlace",
     [](const std::string& state, const std::string& victim) {
       std::filesystem::create_symlink(victim, state);
     },
     1},
    {"Fifo", [](const std::string& state, const std::string&) { ASSERT_EQ(mkfifo(state.c_str(), 0600), 0); }, 1},
    {"Folder", [](const std::string& state, const std::string&) { std::filesystem::create_directory(state); }, 1},
    {"Socket", [](const std::string& state, const std::string&) { makeSocket(state); }, 1},
};

class PlantedStateFile : public testing::TestWithParam<PlantedCase> {};

TEST_P(PlantedStateFile, IsLeftAloneAndNothingIsWrittenThroughIt) {
  const TempDir state, files;
  const std::string path = statePath(state.path());
  const std::string victim = files.file("victim");
  std::filesystem::create_directories(state.path() + "/mode13");
  writeFile(victim, std::string(stateBytes, '\xAA'));  // a whole state file, not to be taken
  GetParam().plant(path, victim);
  const mode_t planted = kindAt(path);

  const ProgramResult chargen = loadWithChargen(state.path(), fontFile(files, 'x'));
  ASSERT_EQ(chargen.exitCode, 0) << "a program stuck on what is planted is ended after a while";
  EXPECT_EQ(lines(chargen.err), GetParam().linesTold) << chargen.err;
  EXPECT_TRUE(readFile(victim) == std::string(stateBytes, '\xAA')) << "written through a link";
  if (GetParam().linesTold > 0) EXPECT_EQ(kindAt(path), planted);
  else EXPECT_EQ(readFile(path).size(), stateBytes);

  // The next program starts with the built-in font and says why, once.
  if (GetParam().linesTold > 0) {
    testing::internal::CaptureStderr();
    pc::FontMemory font;
    pc::FontStateFile(path).restore(font);
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_EQ(lines(told), 1) << told;
    EXPECT_TRUE(font.bytes() == pc::FontMemory().bytes());
  }
}

INSTANTIATE_TEST_SUITE_P(, PlantedStateFile, testing::ValuesIn(plantedCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FontStateFile, ConcurrentWritersLeaveAWholeFileAtEveryMomentAndTheLastWins) {
  const TempDir state, files;
  const std::string path = statePath(state.path());
  const std::string fonts[] = {fontFile(files, 'a'), fontFile(files, 'b')};
  std::atomic<bool> writing{true};
  std::atomic<int> reads{0}, partReads{0};
  std::thread reader([&] {
    while (writing) {
      struct stat seen {};
      if (stat(path.c_str(), &seen) != 0) continue;
      ++reads;
      if (seen.st_size != static_cast<off_t>(stateBytes)) ++partReads;
    }
  });
  std::vector<std::string> errors;
  std::mutex errorsLock;
  std::vector<std::thread> writers;
  for (int writer = 0; writer < 3; ++writer)
    writers.emplace_back([&, writer] {
      for (int round = 0; round < 15; ++round) {
        const ProgramResult result = loadWithChargen(state.path(), fonts[(writer + round) % 2]);
        const std::lock_guard lock(errorsLock);
        if (result.exitCode != 0 || !result.err.empty())
          errors.push_back(std::to_string(result.exitCode) + ": " + result.err);
      }
    });
  for (auto& writer : writers) writer.join();
  writing = false;
  reader.join();
  EXPECT_TRUE(errors.empty()) << errors.front();
  EXPECT_GT(reads, 0);
  EXPECT_EQ(partReads, 0) << "of " << reads << " reads";
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(state.path() + "/mode13"), {}), 1)
      << "no temporary file is left";

  // The last writer's font, whichever it was: a run of each font once more, in turn.
  ASSERT_EQ(loadWithChargen(state.path(), fonts[1]).exitCode, 0);
  ASSERT_EQ(loadWithChargen(state.path(), fonts[0]).exitCode, 0);
  pc::FontMemory kept;
  pc::FontStateFile(path).restore(kept);
  EXPECT_EQ(kept.block0Glyphs16()[0], 'a');
}

TEST(FontStateFile, MissingFoldersAreMadePrivateToTheUser) {
  const TempDir state, files;
  const std::string stateHome = state.path() + "/made/state";
  ASSERT_EQ(loadWithChargen(stateHome, fontFile(files, 'x')).exitCode, 0);
  for (const std::string& folder : {state.path() + "/made", stateHome, stateHome + "/mode13"})
    EXPECT_EQ(std::filesystem::status(folder).permissions(), std::filesystem::perms::owner_all)
        << folder;
  EXPECT_EQ(readFile(statePath(stateHome)).size(), stateBytes);
}

}  // namespace
