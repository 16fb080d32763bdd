#pragma once

#include <map>
#include <string>
#include <vector>

namespace mode13::test {

struct ProgramResult {
  int exitCode = -1;  // -1 when killed by a signal or the timeout
  std::string out;
  std::string err;
};

struct ProgramRun {
  std::string program{};                   // a built program's name, e.g. "springlit"
  std::vector<std::string> args{};
  // On top of PATH, HOME, DISPLAY and a fresh XDG_STATE_HOME (set it to share the kept
  // text font between runs).
  std::map<std::string, std::string> env{};
  std::string input{};                     // standard input, closed after it is written
  std::string workingDirectory{};          // empty: inherit
  std::vector<std::string> prefix{};       // a command to run it through, e.g. setpriv ...
  int timeoutSeconds = 300;
};

// What the built programs run through: in a build for another processor, its emulator
// (MODE13_PROGRAM_EMULATOR, words in quotes separated by commas); else nothing.
inline const std::vector<std::string> programEmulator = {MODE13_PROGRAM_EMULATOR};
inline bool programsAreEmulated() { return !programEmulator.empty(); }

// Runs a built program, through the emulator if any. MODE13_DISPLAY defaults to none.
ProgramResult runProgram(const ProgramRun& run);

// What runProgram starts: the command line (the prefix, the emulator, the program and its
// arguments), and the environment as NAME=value entries (XDG_STATE_HOME set to stateHome
// when it is not empty and the run sets none).
std::vector<std::string> programCommand(const ProgramRun& run);
std::vector<std::string> programEnvironment(const ProgramRun& run, const std::string& stateHome);
// argv or envp for exec: the strings' data, then a null pointer.
std::vector<char*> execPointers(std::vector<std::string>& strings);

std::string programPath(const std::string& program);
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);

}  // namespace mode13::test
