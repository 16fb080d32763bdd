// The file that keeps the adapter's font memory between programs: what is planted in its
// place, programs writing it at the same time, and the folders it makes.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <sstream>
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
// `through` is a command it runs under.
ProgramResult loadWithChargen(const std::string& stateHome, const std::string& fontFile,
                              const std::vector<std::string>& through = {}) {
  ProgramRun run{.program = "chargen", .args = {fontFile}};
  run.env["XDG_STATE_HOME"] = stateHome;
  run.prefix = {"setsid", "--wait"};
  run.prefix.insert(run.prefix.end(), through.begin(), through.end());
  run.timeoutSeconds = 20;
  return runProgram(run);
}

std::string fontFile(const TempDir& dir, char fill) {
  const std::string path = dir.file(std::string("font-") + fill + ".raw");
  writeFile(path, std::string(4096, fill));
  return path;
}

// Font memory as chargen leaves it from the built-in font: its 4096 bytes in block 0.
std::string builtInWithBlock0Of(char fill) {
  pc::FontMemory font;
  const std::string glyphs(4096, fill);
  font.loadGlyphs(reinterpret_cast<const std::uint8_t*>(glyphs.data()), 16, 256, 0, 0);
  return {reinterpret_cast<const char*>(font.bytes().data()), font.bytes().size()};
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
    // Files cut short by a crash, or grown by hand: not taken, and replaced whole.
    {"Empty", [](const std::string& state, const std::string&) { writeFile(state, ""); }, 0},
    {"OneByte", [](const std::string& state, const std::string&) { writeFile(state, "\xAA"); }, 0},
    {"OneByteShort",
     [](const std::string& state, const std::string&) { writeFile(state, std::string(stateBytes - 1, '\xAA')); },
     0},
    {"OneByteLong",
     [](const std::string& state, const std::string&) { writeFile(state, std::string(stateBytes + 1, '\xAA')); },
     0},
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
  else EXPECT_TRUE(readFile(path) == builtInWithBlock0Of('x')) << "not the built-in font and chargen's";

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

// A home where the state folder cannot be made (a file stands in the way, for root as
// for anyone): the message names the folder. A relative HOME is ignored, as a relative
// XDG_STATE_HOME is: nothing is made below the current folder.
TEST(FontStateFile, AFolderThatCannotBeMadeIsNamedAndARelativeHomeIsIgnored) {
  const TempDir files;
  writeFile(files.file("home"), "");
  ProgramRun run{.program = "chargen", .args = {fontFile(files, 'x')},
                 .env = {{"HOME", files.file("home")}, {"XDG_STATE_HOME", ""}}, .timeoutSeconds = 20};
  const ProgramResult blocked = runProgram(run);
  EXPECT_EQ(blocked.exitCode, 0);
  EXPECT_EQ(blocked.err, "mode13: cannot keep the text font: cannot create the folder '" +
                             files.file("home") + "/.local': Not a directory\n");

  run.env["HOME"] = "relative-home";
  run.workingDirectory = files.path();
  const ProgramResult relative = runProgram(run);
  EXPECT_EQ(relative.exitCode, 0);
  EXPECT_EQ(relative.err, "");
  EXPECT_FALSE(std::filesystem::exists(files.file("relative-home")));
}

// A trace of chargen's system calls while it loads a font and keeps it (a call a line:
// "PID name(arguments) = result", paths in quotes), or "" where strace cannot trace here.
std::string traceChargen(const std::string& stateHome, const TempDir& files, const std::string& calls) {
  if (std::system("strace -o /dev/null true 2> /dev/null") != 0) return "";
  const std::string trace = files.file("trace");
  // The leak checker cannot stop a traced process's threads: the sanitizer build's chargen
  // runs without it here.
  const ProgramResult chargen =
      loadWithChargen(stateHome, fontFile(files, 'x'),
                      {"env", "ASAN_OPTIONS=detect_leaks=0", "strace", "-f", "-qq", "-o", trace,
                       "-e", "trace=" + calls});
  EXPECT_EQ(chargen.exitCode, 0) << chargen.err;
  return readFile(trace);
}

bool createsTemporary(const std::string& call, const std::string& stateHome) {
  const std::string temporaryStart = "\"" + stateHome + "/mode13/.font-memory.bin.";
  return call.find("openat(") != std::string::npos && call.find(temporaryStart) != std::string::npos &&
         call.find("O_CREAT") != std::string::npos;
}

// Where in a trace the temporary state file was made, then synced and renamed into place
// (-1: never).
struct StateFileCalls {
  std::string temporary;
  int synced = -1, renamed = -1;
};

StateFileCalls stateFileCalls(const std::string& trace, const std::string& stateHome) {
  const std::string kept = "\"" + statePath(stateHome) + "\"";
  StateFileCalls found;
  std::string descriptor;
  int line = 0;
  std::istringstream calls(trace);
  for (std::string call; std::getline(calls, call); ++line) {
    const auto has = [&](const std::string& part) { return call.find(part) != std::string::npos; };
    if (found.temporary.empty()) {
      if (!createsTemporary(call, stateHome)) continue;
      const std::size_t start = call.find("\"" + stateHome) + 1;
      found.temporary = call.substr(start, call.find('"', start) - start);
      descriptor = call.substr(call.rfind("= ") + 2);
    } else if (found.synced < 0 && (has(" fsync(" + descriptor + ")") || has(" fdatasync(" + descriptor + ")"))) {
      found.synced = line;
    } else if (has("rename") && has("\"" + found.temporary + "\"") && has(kept)) {
      found.renamed = line;
    }
  }
  return found;
}

// The bytes are on the disk before the new name is: a crash between the two leaves the old
// file or the whole new one, never a short one.
TEST(FontStateFile, IsSyncedBeforeItIsRenamedIntoPlace) {
  const TempDir state, files;
  const std::string trace = traceChargen(state.path(), files, "openat,fsync,fdatasync,rename,renameat,renameat2");
  if (trace.empty()) GTEST_SKIP() << "strace (package strace) cannot trace here";
  const StateFileCalls calls = stateFileCalls(trace, state.path());
  ASSERT_FALSE(calls.temporary.empty()) << "no temporary state file was made:\n" << trace;
  ASSERT_GE(calls.renamed, 0) << calls.temporary << " was never renamed into place";
  EXPECT_GE(calls.synced, 0) << calls.temporary << " was renamed without being synced";
  EXPECT_LT(calls.synced, calls.renamed) << "synced only after the rename";
}

// The mask changes of the thread that made the temporary file, just before and just after.
struct MaskAroundCreation {
  std::string before, after;
};

MaskAroundCreation maskAroundCreation(const std::string& trace, const std::string& stateHome) {
  MaskAroundCreation found;
  std::map<std::string, std::string> lastMaskOf;  // by thread
  std::string creator;
  std::istringstream calls(trace);
  for (std::string call; std::getline(calls, call);) {
    const std::string thread = call.substr(0, call.find(' ') + 1);
    if (creator.empty() && createsTemporary(call, stateHome)) {
      creator = thread;
      found.before = lastMaskOf[thread];
    } else if (call.find("rt_sigprocmask(") != std::string::npos) {
      lastMaskOf[thread] = call;
      if (thread == creator && found.after.empty()) found.after = call;
    }
  }
  return found;
}

// A signal that ends the program removes the temporary files it knows of: one made but not
// yet known would stay behind. Every ending signal is held from before it is made until
// after it is noted.
TEST(FontStateFile, TemporaryFileIsMadeWithTheEndingSignalsHeld) {
  const TempDir state, files;
  const std::string trace = traceChargen(state.path(), files, "openat,rt_sigprocmask");
  if (trace.empty()) GTEST_SKIP() << "strace (package strace) cannot trace here";
  const MaskAroundCreation mask = maskAroundCreation(trace, state.path());
  // Blocked: every signal but the few the threads library keeps for itself ("~[RTMIN RT_1]").
  const std::string blocked = mask.before.substr(0, mask.before.find(']') + 1);
  EXPECT_NE(blocked.find("SIG_BLOCK, ~["), std::string::npos) << "made without the signals held:\n" << trace;
  for (const char* ending : {"HUP", "INT", "QUIT", "TERM", "XFSZ"})
    EXPECT_EQ(blocked.find(ending), std::string::npos) << "SIG" << ending << " not held: " << mask.before;
  EXPECT_NE(mask.after.find("SIG_SETMASK"), std::string::npos) << "signals never released:\n" << trace;
}

}  // namespace
