// The programs on the terminal host, run in a real terminal: a tmux server of the test's
// own, at a fixed size, whose pane is read back with its colours.

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "tests/support/eventually.h"
#include "tests/support/final_state.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_shell.h"

namespace mode13::test {
namespace {

using namespace std::chrono_literals;

// What a file holds, empty while it is not there yet.
std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Colour {
  int red = -1, green = -1, blue = -1;  // -1: the terminal's default
};

// The picture's cells of a pane captured with its colours (tmux writes a colour only
// where it changes): upper and lower half blocks, full blocks, and spaces in a colour.
struct HalfBlock {
  Colour upper, lower;
};

std::vector<std::vector<HalfBlock>> halfBlockRows(const std::string& capture) {
  std::vector<std::vector<HalfBlock>> rows(1);
  Colour foreground, background;
  for (std::size_t at = 0; at < capture.size();) {
    if (capture.compare(at, 2, "\x1b[") == 0) {
      const std::size_t end = capture.find('m', at);
      std::vector<int> numbers;
      for (std::size_t p = at + 2; p < end;) {
        const std::size_t next = std::min(capture.find(';', p), end);
        numbers.push_back(std::atoi(capture.substr(p, next - p).c_str()));
        p = next + 1;
      }
      for (std::size_t i = 0; i < numbers.size(); ++i) {
        if ((numbers[i] == 38 || numbers[i] == 48) && i + 4 < numbers.size() && numbers[i + 1] == 2) {
          (numbers[i] == 38 ? foreground : background) = {numbers[i + 2], numbers[i + 3], numbers[i + 4]};
          i += 4;
        } else if (numbers[i] == 0) {
          foreground = background = {};
        } else if (numbers[i] == 39) {
          foreground = {};
        } else if (numbers[i] == 49) {
          background = {};
        }
      }
      at = end + 1;
    } else if (capture.compare(at, 3, "\xE2\x96\x80") == 0) {
      rows.back().push_back({foreground, background});
      at += 3;
    } else if (capture.compare(at, 3, "\xE2\x96\x84") == 0) {
      rows.back().push_back({background, foreground});
      at += 3;
    } else if (capture.compare(at, 3, "\xE2\x96\x88") == 0) {
      rows.back().push_back({foreground, foreground});
      at += 3;
    } else {
      if (capture[at] == ' ' && background.red >= 0) rows.back().push_back({background, background});
      if (capture[at] == '\n') rows.emplace_back();
      ++at;
    }
  }
  return rows;
}

int countHalves(const std::string& capture, const std::function<bool(Colour)>& wanted) {
  int count = 0;
  for (const auto& row : halfBlockRows(capture))
    for (const HalfBlock& cell : row) count += wanted(cell.upper) + wanted(cell.lower);
  return count;
}

bool isGreen(Colour c) { return c.red == 0 && c.blue == 0 && c.green > 0; }

// One program run in a pane of its own, 100x40, from a script that notes the terminal's
// settings before and after and the exit code. `command` is what follows `env` and its
// options. The host is the terminal, or the one chosen without MODE13_DISPLAY.
class TerminalRun {
 public:
  enum class Host { terminal, automatic };

  explicit TerminalRun(const std::string& command, Host host = Host::terminal)
      : socket_(dir_.file("tmux.socket")) {  // a server of its own, gone with the folder
    const std::string script = dir_.file("run.sh");
    writeFile(script,
              "cd " + shellQuoted(dir_.path()) + "\n"
              "stty -g > stty.before\n"
              "export XDG_STATE_HOME=" + shellQuoted(dir_.path()) + " MODE13_DISPLAY=terminal\n"
              "echo BEFORE-THE-PROGRAM\n"
              "sh -c 'echo $$ > pid; exec \"$0\" \"$@\"' env -u DISPLAY -u WAYLAND_DISPLAY " +
                  (host == Host::automatic ? "-u MODE13_DISPLAY " : "") + command + "\n"
              "echo $? > exit.code\n"
              "stty -g > stty.after\n"
              "exec sleep 600\n");
    tmux("new-session -d -x 100 -y 40 -s run " + shellQuoted("sh " + shellQuoted(script)));
  }
  ~TerminalRun() { tmux("kill-server"); }

  std::string tmux(const std::string& arguments) const {
    // The pane's command runs in SHELL, else the user's login shell, which for a system
    // user such as nobody runs nothing.
    return commandOutput("SHELL=/bin/sh tmux -S " + shellQuoted(socket_) + " -f /dev/null " +
                         arguments);
  }
  std::string text() const { return tmux("capture-pane -p -S - -t run"); }  // with history
  std::string colours() const { return tmux("capture-pane -p -e -N -t run"); }
  bool alternateScreen() const { return tmux("display -p -t run '#{alternate_on}'") == "1\n"; }
  bool cursorShown() const { return tmux("display -p -t run '#{cursor_flag}'") == "1\n"; }
  void type(const std::string& text) const { tmux("send-keys -t run -l " + shellQuoted(text)); }
  void press(const std::string& key) const { tmux("send-keys -t run " + key); }
  void resize(int columns, int rows) const {
    tmux("resize-window -t run -x " + std::to_string(columns) + " -y " + std::to_string(rows));
  }

  bool shows(const std::string& part) const {
    return eventually([&] { return text().find(part) != std::string::npos; });
  }
  std::optional<int> exitCode() const {
    if (!eventually([&] { return !contents(dir_.file("exit.code")).empty(); })) return std::nullopt;
    return std::stoi(contents(dir_.file("exit.code")));
  }
  pid_t pid() const {
    eventually([&] { return !contents(dir_.file("pid")).empty(); });
    return std::stoi(contents(dir_.file("pid")));
  }

  // The terminal as the program found it: the same settings, the main screen with what
  // was there before, the cursor shown.
  void expectRestored() const {
    ASSERT_TRUE(eventually([&] { return !contents(dir_.file("stty.after")).empty(); }));
    EXPECT_EQ(contents(dir_.file("stty.after")), contents(dir_.file("stty.before")));
    EXPECT_FALSE(alternateScreen());
    EXPECT_TRUE(cursorShown());
    EXPECT_NE(text().find("BEFORE-THE-PROGRAM"), std::string::npos);
    EXPECT_EQ(countHalves(colours(), [](Colour) { return true; }), 0) << "the picture is left behind";
  }

  // springlit's end: Escape, exit code 0, the terminal as it was.
  void endWithEscape() const {
    press("Escape");
    EXPECT_EQ(exitCode(), 0);
    expectRestored();
  }

  const TempDir& dir() const { return dir_; }

 private:
  TempDir dir_;
  std::string socket_;
};

std::string program(const std::string& name) { return shellQuoted(programPath(name)); }

class TerminalHost : public testing::Test {
 protected:
  void SetUp() override {
    if (commandOutput("tmux -V").empty()) GTEST_SKIP() << "tmux is not installed";
  }
  static void requireProgram(const std::string& name) {
    if (access(programPath(name).c_str(), X_OK) != 0) GTEST_SKIP() << name << " is not built";
  }
};

TEST_F(TerminalHost, SpringlitShowsColouredHalfBlocksAndEscapeRestoresTheTerminal) {
  requireProgram("springlit");
  // No MODE13_DISPLAY and no graphical display: the terminal is chosen.
  TerminalRun run("COLORTERM=truecolor " + program("springlit"), TerminalRun::Host::automatic);
  ASSERT_TRUE(eventually([&] {
    return run.alternateScreen() && countHalves(run.colours(), isGreen) > 200;
  })) << run.colours();
  EXPECT_FALSE(run.cursorShown());
  run.endWithEscape();
}

// What the picture's colours are set with, as the pane holds them, for TERM and COLORTERM.
struct DepthRun {
  const char* environment;  // for env
  const char* used;         // found in the pane
  std::vector<const char*> unused;
};
void PrintTo(const DepthRun& r, std::ostream* out) { *out << r.environment; }

class TerminalColours : public TerminalHost, public testing::WithParamInterface<DepthRun> {};

TEST_P(TerminalColours, TheDepthFollowsWhatTheTerminalCanShow) {
  requireProgram("springlit");
  TerminalRun run(std::string(GetParam().environment) + " " + program("springlit"));
  ASSERT_TRUE(eventually([&] { return run.colours().find(GetParam().used) != std::string::npos; }))
      << run.colours();
  for (const char* unused : GetParam().unused)
    EXPECT_EQ(run.colours().find(unused), std::string::npos) << unused;
  run.endWithEscape();
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, TerminalColours,
    testing::Values(DepthRun{"-u COLORTERM", "48;5;", {"8;2;"}},
                    // Inside a terminal that cannot show true colour, whatever COLORTERM says.
                    DepthRun{"TERM=screen COLORTERM=truecolor", "48;5;", {"8;2;"}},
                    // The Linux console: its 8 backgrounds, no palette, no true colour.
                    DepthRun{"TERM=linux COLORTERM=truecolor", "\x1b[42m", {"8;2;", "8;5;", "[10", "[9"}}));

TEST_F(TerminalHost, PictureIsFittedAgainAfterAResize) {
  requireProgram("springlit");
  TerminalRun run("COLORTERM=truecolor " + program("springlit"));
  ASSERT_TRUE(eventually([&] { return countHalves(run.colours(), isGreen) > 200; }));
  run.resize(60, 20);
  // 60x20 cells hold 53x20 cells at 4:3; nothing of the larger picture may stay.
  const auto fitted = [&] {
    const auto rows = halfBlockRows(run.colours());
    int picked = 0;
    for (const auto& row : rows) {
      if (row.empty()) continue;
      if (row.size() != 53) return false;
      ++picked;
    }
    return picked == 20;
  };
  EXPECT_TRUE(eventually(fitted)) << run.colours();
  run.endWithEscape();
}

TEST_F(TerminalHost, SigtermRestoresTheTerminal) {
  requireProgram("springlit");
  TerminalRun run("COLORTERM=truecolor " + program("springlit"));
  ASSERT_TRUE(eventually([&] { return run.alternateScreen(); }));
  ASSERT_EQ(kill(run.pid(), SIGTERM), 0);
  EXPECT_EQ(run.exitCode(), 128 + SIGTERM);
  run.expectRestored();
}

// A ship picture of 100 x 30 pixels in colour 4, the default palette's red.
std::string shipBitmap() { return std::string(1074, '\0') + std::string(100 * 30, '\4') + '\x1a'; }

bool isShipRed(Colour c) { return c.red == 170 && c.green == 0 && c.blue == 0; }

TEST_F(TerminalHost, ShipflyTakesATypedNameAndFliesItsThreePhases) {
  requireProgram("shipfly");
  TerminalRun run("COLORTERM=truecolor " + program("shipfly"));
  writeFile(run.dir().file("ship.bmp"), shipBitmap());
  ASSERT_TRUE(run.shows("(Dateinamen mit angeben!) :"));
  run.type("shipx");
  run.press("BSpace");
  run.type(".bmp");
  ASSERT_TRUE(run.shows("\nship.bmp\n")) << run.text();
  run.press("Enter");
  ASSERT_TRUE(run.shows("< Taste drücken >")) << run.text();
  EXPECT_NE(run.text().find("\nship.bmp\nHallo Leute !\n"), std::string::npos) << run.text();
  run.press("Space");
  EXPECT_TRUE(eventually([&] {
    return run.alternateScreen() && countHalves(run.colours(), isShipRed) > 100;
  })) << run.colours();
  for (int phase = 1; phase <= 3; ++phase) {
    std::this_thread::sleep_for(300ms);
    run.press("Space");
  }
  EXPECT_EQ(run.exitCode(), 0);
  run.expectRestored();
  EXPECT_NE(run.text().find("< Taste drücken >\n"), std::string::npos);
}

TEST_F(TerminalHost, ShipflyErrorInGraphicsModeIsShownAfterTheTerminalIsRestored) {
  requireProgram("shipfly");
  TerminalRun run(program("shipfly"));
  ASSERT_TRUE(run.shows("(Dateinamen mit angeben!) :"));
  run.type("missing.bmp");
  run.press("Enter");
  ASSERT_TRUE(run.shows("< Taste drücken >"));
  run.press("Space");
  EXPECT_EQ(run.exitCode(), 2);
  run.expectRestored();
  EXPECT_NE(run.text().find("< Taste drücken >\nRuntime error 002 at "), std::string::npos)
      << run.text();
}

// Ctrl+F11 and Ctrl+F12 as tmux sends them (ESC [ 23 ; 5 ~): the display's own keys. F11
// alone is the program's.
TEST_F(TerminalHost, TheSlowdownKeysNeverReachTheProgram) {
  requireProgram("springlit");
  TerminalRun run("MODE13_CAPTURE=capture " + program("springlit"));
  ASSERT_TRUE(eventually([&] { return run.alternateScreen(); }));
  for (const char* key : {"C-F11", "C-F11", "C-F12", "F11"}) run.press(key);
  run.endWithEscape();
  EXPECT_EQ(FinalState(run.dir().file("capture"))["keybuffer"], "85:00 01:1b");
}

TEST_F(TerminalHost, CtrlCInTheDialogueIsABreak) {
  requireProgram("shipfly");
  TerminalRun run(program("shipfly"));
  ASSERT_TRUE(run.shows("(Dateinamen mit angeben!) :"));
  run.type("ab");
  ASSERT_TRUE(run.shows("\nab"));
  run.press("C-c");
  EXPECT_EQ(run.exitCode(), 255);
  run.expectRestored();
  EXPECT_NE(run.text().find("\nab^C\n"), std::string::npos) << run.text();
}

// The line that tells why the run ends with 125 is written while the picture is up, on
// the alternate screen: it is on the main screen afterwards.
TEST_F(TerminalHost, ALineWrittenWhileThePictureIsUpIsOnTheMainScreenAfterwards) {
  requireProgram("springlit");
  TerminalRun run("MODE13_RECORD=run.gif prlimit --fsize=30000 " + program("springlit"));
  ASSERT_TRUE(eventually([&] { return run.alternateScreen(); })) << run.text();
  const auto recording = [&] {
    for (const auto& entry : std::filesystem::directory_iterator(run.dir().path()))
      if (entry.path().filename().string().starts_with(".run.gif.")) return true;
    return false;
  };
  ASSERT_TRUE(eventually(recording));
  ASSERT_TRUE(eventually([&] { return !recording(); })) << "the recording was not lost";
  run.press("Escape");
  EXPECT_EQ(run.exitCode(), 125);
  EXPECT_TRUE(run.shows("mode13: recording not written: ")) << run.text();
  run.expectRestored();
}

TEST_F(TerminalHost, ChargenMessagesAppearInTheTerminal) {
  requireProgram("chargen");
  {
    TerminalRun run(program("chargen"));
    EXPECT_TRUE(run.shows("BEFORE-THE-PROGRAM\nsyntax:\nchargen filename.ext\n")) << run.text();
    EXPECT_TRUE(run.exitCode());
    run.expectRestored();
  }
  TerminalRun run(program("chargen") + " missing.fnt");
  EXPECT_TRUE(run.shows("font file could not be loaded\n")) << run.text();
  EXPECT_EQ(run.exitCode(), 1);
  run.expectRestored();
}

}  // namespace
}  // namespace mode13::test
