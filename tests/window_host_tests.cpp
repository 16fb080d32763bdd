// The window host for real, on a virtual X server of the test's own: the picture's
// aspect in a resized and a fullscreen window, the keys as the program sees them, and
// the window's own keys (fullscreen, screenshot, record, slower and faster), which the
// program never sees.
//
// Besides springlit, the programs shown are test cards of this executable: run with
// MODE13_TEST_CARD set, it shows a fixed screen, says "ready" and then reports on
// standard output each change of the keyboard port (and, with MODE13_TEST_CARD_KEYS, each
// key it reads; with MODE13_TEST_CARD_PASSES, each hundredth pass through its loop) until
// the port reads Escape's press.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "tests/support/indexed_png.h"
#include "platform/pc.h"
#include "tests/support/background_program.h"
#include "tests/support/eventually.h"
#include "tests/support/final_state.h"
#include "tests/support/gif_frames.h"
#include "tests/support/program_run.h"
#include "tests/support/pty_job.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace mode13::test;
using namespace std::chrono_literals;

// ---- the test card -------------------------------------------------------------------

void drawGraphicsCard() {
  pc::setVideoMode(pc::graphicsMode);
  // Bright hues of the default palette only: no black pixel, so the picture's edges
  // show against the window's black bars.
  std::uint8_t* screen = pc::videoMemory();
  for (int y = 0; y < pc::screenRows; ++y)
    for (int x = 0; x < pc::screenColumns; ++x)
      screen[y * pc::screenColumns + x] = 32 + (x / 4 + y / 4) % 72;
}

void drawTextCard() {
  pc::setVideoMode(pc::textMode);
  pc::writeConsoleLine("Test card, 80 by 25:");
  std::string line;
  for (int code = 0x20; code < 0x100; ++code) {
    line += static_cast<char>(code);
    if (line.size() == 64) {
      pc::writeConsoleLine(line);
      line.clear();
    }
  }
  pc::writeConsole(line);
}

[[noreturn]] void runTestCard(std::string_view kind) {
  if (kind == "graphics")
    drawGraphicsCard();
  else
    drawTextCard();
  const bool readKeys = std::getenv("MODE13_TEST_CARD_KEYS") != nullptr;
  const bool countPasses = std::getenv("MODE13_TEST_CARD_PASSES") != nullptr;
  std::uint8_t port = pc::readScanCode();
  std::printf("ready\n");
  std::fflush(stdout);
  for (int pass = 1; port != 0x01; ++pass) {
    pc::delayMs(1);
    if (countPasses && pass % 100 == 0) std::printf("pass %d\n", pass);
    if (const std::uint8_t now = pc::readScanCode(); now != port) {
      port = now;
      std::printf("port %02x\n", port);
    }
    while (readKeys && pc::keyPressed()) std::printf("key %02x\n", pc::readKey());
    std::fflush(stdout);
  }
  std::exit(0);
}

// ---- the X server and its tools -------------------------------------------------------

constexpr int screenWidth = 1280, screenHeight = 720;

std::string pathVariable() {
  const char* path = std::getenv("PATH");
  return "PATH=" + std::string(path ? path : "/usr/bin:/bin");
}

// An Xvfb of this test process, on a display number it picks itself, with a small
// window manager (fullscreen and closing a window are the window manager's work).
class XServer {
 public:
  XServer() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
      failure_ = "no pipe";
      return;
    }
    BackgroundProcess::Options options;
    options.argv = {
        "Xvfb",      "-displayfd",
        "3",         "-screen",
        "0",         std::to_string(screenWidth) + "x" + std::to_string(screenHeight) + "x24",
        "-nolisten", "tcp",
        "-noreset"};
    options.environment = {pathVariable()};
    options.passedFd = fds[1];
    server_ = std::make_unique<BackgroundProcess>(options);
    close(fds[1]);
    std::string number;
    char c;
    pollfd ready{fds[0], POLLIN, 0};
    while (poll(&ready, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) {
      server_->waitForExit(1s);
      failure_ = "Xvfb did not start (package xvfb): " + server_->err();
      return;
    }
    display_ = ":" + number;
    startWindowManager();
  }
  ~XServer() { end(); }

  const std::string& display() const { return display_; }
  const std::string& failure() const { return failure_; }

  // Stops or continues the server: while stopped it answers no client.
  void freeze(bool frozen) const { ::kill(processId(), frozen ? SIGSTOP : SIGCONT); }
  // Ends the server and its window manager, as a session's end does: politely, so that
  // the server removes its socket and lock file from /tmp.
  void end() {
    windowManager_.reset();
    if (server_) server_->terminate(5s);
    server_.reset();
  }
  std::vector<std::string> environment() const {
    return {pathVariable(), "DISPLAY=" + display_, "LANG=C.UTF-8"};
  }

 private:
  void startWindowManager() {
    windowManager_ = std::make_unique<BackgroundProcess>(
        BackgroundProcess::Options{.argv = {"evilwm"}, .environment = environment()});
    eventually([&] { return windowManager_->waitForExit(0ms) || windowManaged(); });
    if (!windowManaged())
      failure_ =
          "the window manager evilwm did not start (package evilwm): " + windowManager_->err();
  }

  // The server is the child of this process that runs Xvfb (of the shared server: the
  // first started).
  static pid_t processId() {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
      std::ifstream stat(entry.path() / "stat");
      pid_t pid = 0, parent = 0;
      std::string name;
      char state = 0;
      if (stat >> pid >> name >> state >> parent && parent == getpid() && name == "(Xvfb)")
        return pid;
    }
    throw std::runtime_error("the X server's process is gone");
  }

  // A window manager of the desktop standards announces itself on the root window.
  bool windowManaged() const {
    try {
      runTool({"xdotool", "get_num_desktops"}, environment());
      return true;
    } catch (const std::exception&) {
      return false;
    }
  }

  std::unique_ptr<BackgroundProcess> server_;
  std::unique_ptr<BackgroundProcess> windowManager_;
  std::string display_;
  std::string failure_;
};

XServer& xServer() {
  static XServer server;
  return server;
}

std::vector<std::string> xEnvironment() { return xServer().environment(); }

std::string xdotool(std::vector<std::string> args) {
  args.insert(args.begin(), "xdotool");
  return runTool(args, xEnvironment());
}

struct Rgb {
  std::uint8_t red, green, blue;
  bool black() const { return red == 0 && green == 0 && blue == 0; }
};

// A window's content as the X server has it.
struct Screenshot {
  int width = 0, height = 0;
  std::vector<Rgb> pixels;
  const Rgb& at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

Screenshot screenshot(const std::string& window) {
  const TempDir dir;
  runTool({"import", "-window", window, "-depth", "8", "ppm:" + dir.file("shot.ppm")},
          xEnvironment());
  std::istringstream in(readFile(dir.file("shot.ppm")));
  std::string magic;
  int maxValue = 0;
  Screenshot shot;
  in >> magic >> shot.width >> shot.height >> maxValue;
  in.get();
  EXPECT_EQ(maxValue, 255);
  shot.pixels.resize(static_cast<std::size_t>(shot.width) * shot.height);
  in.read(reinterpret_cast<char*>(shot.pixels.data()),
          static_cast<std::streamsize>(shot.pixels.size() * 3));
  EXPECT_EQ(magic, "P6");
  return shot;
}

struct Box {
  int x, y, width, height;
  bool operator==(const Box&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Box& box) {
  return out << box.width << "x" << box.height << "+" << box.x << "+" << box.y;
}

// The smallest box around every pixel that is not black.
Box pictureBox(const Screenshot& shot) {
  int left = shot.width, top = shot.height, right = -1, bottom = -1;
  for (int y = 0; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x)
      if (!shot.at(x, y).black()) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  if (right < 0) return {0, 0, 0, 0};
  return {left, top, right - left + 1, bottom - top + 1};
}

struct Size {
  int width, height;
  bool operator==(const Size&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Size& size) {
  return out << size.width << "x" << size.height;
}

Size windowSize(const std::string& window) {
  std::istringstream lines(xdotool({"getwindowgeometry", "--shell", window}));
  Size size{0, 0};
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("WIDTH=")) size.width = std::stoi(line.substr(6));
    if (line.starts_with("HEIGHT=")) size.height = std::stoi(line.substr(7));
  }
  return size;
}

// ---- the tests ------------------------------------------------------------------------

const std::string cardProgram = "window_host_tests";

class WindowHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!xServer().failure().empty())
      GTEST_SKIP() << "no X server for the window tests: " << xServer().failure();
  }

  // Starts a program in the window and waits for the window to show.
  void start(const std::string& program, std::map<std::string, std::string> env = {}) {
    env["MODE13_DISPLAY"] = "window";
    env["DISPLAY"] = xServer().display();
    // Built with the sanitizers, the program is checked for address errors and undefined
    // behaviour here, but not for leaks: the display libraries leave blocks behind, and the
    // leak checker itself can crash at exit reading their threads' storage. The none host's
    // runs check the programs for leaks.
    env["ASAN_OPTIONS"] = "detect_leaks=0";
    program_ = startProgram({.program = program, .env = env, .workingDirectory = dir_.path()});
    ASSERT_TRUE(findWindow(program)) << program_->err();
  }

  // Waits for the program's window to show, and focuses it. xdotool gives up when a window
  // goes while it looks (the window manager drops the frame of a program that has just
  // ended): it is asked again.
  bool findWindow(const std::string& program) {
    return eventually(
        [&] {
          try {
            window_ = xdotool({"search", "--sync", "--onlyvisible", "--name", "^" + program + "$"});
            window_ = window_.substr(0, window_.find('\n'));
            xdotool({"windowfocus", "--sync", window_});
            return true;
          } catch (const std::exception&) {
            return false;
          }
        },
        20s);
  }

  void startCard(const std::string& kind, std::map<std::string, std::string> env = {}) {
    env["MODE13_TEST_CARD"] = kind;
    start(cardProgram, env);
    ASSERT_TRUE(eventually([&] { return program_->out().starts_with("ready\n"); }, 20s))
        << program_->err();
  }

  // What the card reported after "ready".
  std::string cardReport() { return program_->out().substr(std::string("ready\n").size()); }

  void keys(std::vector<std::string> names) {
    names.insert(names.begin(), "key");
    xdotool(names);
  }

  // Escape ends the program; its exit code.
  std::optional<int> endWithEscape() {
    keys({"Escape"});
    return waitForEnd();
  }

  // The program's exit code once it has ended. A program that ends on a text screen
  // with something on it (the text card) keeps it in view until the next key: a space.
  std::optional<int> waitForEnd() {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline) {
      if (const auto code = program_->waitForExit(100ms)) return code;
      if (windowTitle().find(" - ended") != std::string::npos) {
        keys({"space"});
        return program_->waitForExit(20s);
      }
    }
    return std::nullopt;
  }

  // Empty once the window is gone.
  std::string windowTitle() {
    try {
      return xdotool({"getwindowname", window_});
    } catch (const std::exception&) {
      return "";
    }
  }

  // The card's screen as the none host captures it.
  pc::ScreenImage cardOnNoneHost(const std::string& kind) {
    const TempDir capture;
    const auto run = runProgram({.program = cardProgram,
                                 .env = {{"MODE13_TEST_CARD", kind},
                                         {"MODE13_KEYS", "@3{Esc down}"},
                                         {"MODE13_CAPTURE", capture.path()}},
                                 .timeoutSeconds = 60});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return mode13::test::readIndexedPng(capture.file("final.png"));
  }

  TempDir dir_;  // the program's working directory
  std::unique_ptr<BackgroundProcess> program_;
  std::string window_;
};

TEST_F(WindowHostTest, SpringlitShowsItsPictureAtFourByThreeAndEndsOnEscape) {
  start("springlit");
  EXPECT_EQ(xdotool({"getwindowname", window_}), "springlit\n");
  const Size size = windowSize(window_);
  EXPECT_EQ(size.width * 3, size.height * 4) << size;
  const Screenshot shot = screenshot(window_);
  ASSERT_EQ((Size{shot.width, shot.height}), size);
  // Nothing is drawn outside the drawing window but the readout at the top left: the
  // picture's other three corners are black.
  for (const auto& [x, y] :
       {std::pair{shot.width - 1, 0}, {0, shot.height - 1}, {shot.width - 1, shot.height - 1}})
    EXPECT_TRUE(shot.at(x, y).black()) << x << "," << y;
  keys({"Escape"});  // it ends on a cleared screen: the window goes at once
  EXPECT_EQ(program_->waitForExit(20s), 0) << program_->err();
}

// Started from a terminal on a desktop, a program left to choose opens its window: the
// terminal is never asked what it is, and keeps its own screen.
TEST_F(WindowHostTest, LeftToChooseFromATerminalOnADesktopItOpensTheWindow) {
  PtyJob job({.program = "springlit",
              .env = {{"DISPLAY", xServer().display()}, {"ASAN_OPTIONS", "detect_leaks=0"}},
              .prefix = {"env", "-u", "MODE13_DISPLAY"}});
  ASSERT_TRUE(findWindow("springlit")) << job.output();
  keys({"Escape"});
  const auto status = job.waitForEnd();
  ASSERT_TRUE(status) << "still running";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  EXPECT_EQ(job.output().find(sequence::attributesQuery), std::string::npos) << job.output();
  EXPECT_EQ(job.output().find(sequence::alternateScreen), std::string::npos) << job.output();
}

TEST_F(WindowHostTest, ThePictureKeepsFourByThreeCentredBetweenBlackBars) {
  struct Case {
    Size window;
    Box picture;
  };
  const Case cases[] = {
      {{800, 400}, {133, 0, 533, 400}},  // wider than 4:3: bars left and right
      {{400, 600}, {0, 150, 400, 300}},  // taller: bars above and below
      {{640, 480}, {0, 0, 640, 480}},
  };
  startCard("graphics");
  for (const Case& c : cases) {
    xdotool({"windowsize", "--sync", window_, std::to_string(c.window.width),
             std::to_string(c.window.height)});
    Box shown{};
    EXPECT_TRUE(eventually([&] { return (shown = pictureBox(screenshot(window_))) == c.picture; }))
        << "window " << c.window << ": picture " << shown << ", expected " << c.picture;
  }
  EXPECT_EQ(endWithEscape(), 0) << program_->err();
}

TEST_F(WindowHostTest, AltEnterTogglesFullscreenAndTheAspectStays) {
  startCard("graphics");
  const Size windowed = windowSize(window_);
  keys({"alt+Return"});
  EXPECT_TRUE(eventually([&] {
    return windowSize(window_) == Size{screenWidth, screenHeight};
  })) << windowSize(window_);
  const Box fullscreenPicture{(screenWidth - screenHeight * 4 / 3) / 2, 0, screenHeight * 4 / 3,
                              screenHeight};
  Box shown{};
  EXPECT_TRUE(eventually([&] {
    return (shown = pictureBox(screenshot(window_))) == fullscreenPicture;
  })) << shown;
  keys({"alt+Return"});
  EXPECT_TRUE(eventually([&] { return windowSize(window_) == windowed; })) << windowSize(window_);
  EXPECT_EQ(endWithEscape(), 0) << program_->err();
}

class ScreenshotTest : public WindowHostTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ScreenshotTest, CtrlF5WritesTheScreenAsTheNoneHostCapturesIt) {
  startCard(GetParam());
  keys({"ctrl+F5"});
  const std::string path = dir_.file(cardProgram + "-001.png");
  ASSERT_TRUE(eventually([&] { return std::filesystem::exists(path); }));
  keys({"ctrl+F5"});
  EXPECT_TRUE(
      eventually([&] { return std::filesystem::exists(dir_.file(cardProgram + "-002.png")); }));
  ASSERT_EQ(endWithEscape(), 0) << program_->err();
  EXPECT_NE(program_->err().find("screenshot written to " + path), std::string::npos)
      << program_->err();

  const pc::ScreenImage shot = mode13::test::readIndexedPng(path);
  const pc::ScreenImage captured = cardOnNoneHost(GetParam());
  EXPECT_EQ(shot.width, captured.width);
  EXPECT_EQ(shot.height, captured.height);
  EXPECT_TRUE(shot.pixels == captured.pixels);
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(shot.palette[i].red, captured.palette[i].red) << i;
    EXPECT_EQ(shot.palette[i].green, captured.palette[i].green) << i;
    EXPECT_EQ(shot.palette[i].blue, captured.palette[i].blue) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(BothModes, ScreenshotTest, ::testing::Values("graphics", "text"));

// (Ctrl+Alt+F5 records as well where it reaches the window; an X server keeps it for
// switching to a text console.)
TEST_F(WindowHostTest, CtrlShiftF5RecordsTheShownScreensIntoANewGif) {
  writeFile(dir_.file(cardProgram + "-rec-001.gif"), "taken");  // the next number is used
  startCard("graphics");
  const auto started = std::chrono::steady_clock::now();
  keys({"ctrl+shift+F5"});
  ASSERT_TRUE(eventually([&] {
    return program_->err().find("recording to") != std::string::npos;
  })) << program_->err();
  std::this_thread::sleep_for(500ms);
  keys({"ctrl+shift+F5"});
  const std::string path = dir_.file(cardProgram + "-rec-002.gif");
  ASSERT_TRUE(eventually([&] {
    return program_->err().find("recording written to " + path) != std::string::npos;
  })) << program_->err();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  ASSERT_EQ(endWithEscape(), 0) << program_->err();
  EXPECT_NE(program_->err().find("recording to " + path), std::string::npos) << program_->err();

  // The card does not change: one frame, as long as the recording ran.
  const pc::ScreenImage card = cardOnNoneHost("graphics");
  const auto frames = readGifFrames(path);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_TRUE(frames[0].image.pixels == card.pixels);
  EXPECT_TRUE(frames[0].image.palette == card.palette);
  EXPECT_GE(frames[0].delayCs, 40);
  EXPECT_LE(frames[0].delayCs, seconds * 100 + 2) << seconds << " s";
  EXPECT_EQ(readFile(dir_.file(cardProgram + "-rec-001.gif")), "taken");
}

TEST_F(WindowHostTest, TheTextCursorBlinksWhereTheTextEnds) {
  startCard("text");
  // The card's text ends in row 4, column 32; the window shows the 640x400 screen at
  // 640x480, so that the cursor's two lines (14 and 15 of the cell, screen lines 78 and
  // 79) are window rows 93.6 to 96, two or three of them as the scaling samples.
  ASSERT_EQ(windowSize(window_), (Size{640, 480}));
  const Screenshot first = screenshot(window_);
  Box changed{};
  EXPECT_TRUE(eventually([&] {
    const Screenshot now = screenshot(window_);
    int left = now.width, top = now.height, right = -1, bottom = -1;
    for (int y = 0; y < now.height; ++y)
      for (int x = 0; x < now.width; ++x)
        if (now.at(x, y).red != first.at(x, y).red) {
          left = std::min(left, x), right = std::max(right, x);
          top = std::min(top, y), bottom = std::max(bottom, y);
        }
    changed = right < 0 ? Box{0, 0, 0, 0} : Box{left, top, right - left + 1, bottom - top + 1};
    return right >= 0;
  }));
  EXPECT_EQ(changed.x, 32 * 8) << changed;
  EXPECT_EQ(changed.width, 8) << changed;
  EXPECT_GE(changed.y, 93) << changed;
  EXPECT_GE(changed.height, 2) << changed;
  EXPECT_LE(changed.y + changed.height, 96) << changed;
  EXPECT_EQ(endWithEscape(), 0) << program_->err();
}

TEST_F(WindowHostTest, TheWindowsOwnKeysNeverReachThePortOrTheKeyBuffer) {
  const TempDir capture;
  startCard("graphics", {{"MODE13_CAPTURE", capture.path()}});
  const Size windowed = windowSize(window_);
  keys({"x"});
  // Each window key in turn, once its predecessor has taken effect.
  const std::pair<const char*, std::function<bool()>> windowKeys[] = {
      {"ctrl+F5", [&] { return std::filesystem::exists(dir_.file(cardProgram + "-001.png")); }},
      {"alt+Return",
       [&] {
         return windowSize(window_) == Size{screenWidth, screenHeight};
       }},
      {"alt+Return", [&] { return windowSize(window_) == windowed; }},
      {"ctrl+shift+F5", [&] { return program_->err().find("recording to") != std::string::npos; }},
      {"ctrl+shift+F5",
       [&] { return program_->err().find("recording written") != std::string::npos; }},
      {"ctrl+F11", [&] { return windowTitle() == cardProgram + " - slowdown 1.5x\n"; }},
      {"ctrl+F11", [&] { return windowTitle() == cardProgram + " - slowdown 2x\n"; }},
      {"ctrl+F12", [&] { return windowTitle() == cardProgram + " - slowdown 1.5x\n"; }},
  };
  for (const auto& [key, done] : windowKeys) {
    keys({key});
    EXPECT_TRUE(eventually(done)) << key << ": " << windowTitle();
  }
  // The slowdown shown for a moment, then the title as it was.
  EXPECT_TRUE(eventually([&] { return windowTitle() == cardProgram + "\n"; })) << windowTitle();
  EXPECT_EQ(endWithEscape(), 0) << program_->err();
  // x's press and release, then Escape's press: nothing in between.
  EXPECT_EQ(cardReport(), "port 2d\nport ad\nport 01\n");
  const FinalState state(capture.path());
  EXPECT_EQ(state["port60"], "01");
  EXPECT_EQ(state["keybuffer"], "2d:78 01:1b");
}

TEST_F(WindowHostTest, KeysGiveSetOneCodesAndTheirBiosCharacters) {
  startCard("text", {{"MODE13_TEST_CARD_KEYS", "1"}});
  // Typed at a human pace, so that the card, polling the port, sees every code.
  keys({"--delay", "150", "a", "shift+a", "Up", "F1", "F12", "Return", "BackSpace", "Tab",
        "ctrl+a"});
  // Characters outside the keyboard map: xdotool maps each to a spare key for a moment,
  // and on a loaded machine the window may read that key after the map is put back, so
  // the character never arrives. Such a key is lost, never mistyped: type it again.
  struct Typed {
    const char* character;
    const char* code;
  };
  for (const Typed& typed : {Typed{"é", "82"}, Typed{"½", "ab"}}) {
    const std::string report = std::string("key ") + typed.code + "\n";
    bool arrived = false;
    for (int attempt = 0; attempt < 5 && !arrived; ++attempt) {
      xdotool({"type", "--delay", "200", typed.character});
      arrived = eventually([&] { return cardReport().find(report) != std::string::npos; }, 3s);
    }
    EXPECT_TRUE(arrived) << typed.character;
  }
  EXPECT_EQ(endWithEscape(), 0) << program_->err();
  std::string keysRead, ports;
  std::istringstream lines(cardReport());
  for (std::string line; std::getline(lines, line);)
    (line.starts_with("key ") ? keysRead : ports) += line.substr(line.find(' ') + 1) + " ";
  // CP437: é is 82, ½ is ab; the arrows and F-keys give 0 and their scan code (F12 the
  // enhanced BIOS's 86); Ctrl+A types nothing here.
  EXPECT_EQ(keysRead, "61 41 00 48 00 3b 00 86 0d 08 09 82 ab 1b ");
  // The codes at the port: each key's press, its release + 80.
  EXPECT_EQ(ports, "1e 9e 2a 1e aa 9e 48 c8 3b bb 58 d8 1c 9c 0e 8e 0f 8f 1d 1e 9d 9e 01 ");
}

TEST_F(WindowHostTest, ClosingTheWindowEndsTheProgramAndItsCapturesAreWritten) {
  const TempDir capture;
  startCard("graphics", {{"MODE13_CAPTURE", capture.path()}});
  // evilwm closes the window under the pointer on Ctrl+Alt+Escape, as a window's close
  // button would.
  xdotool({"mousemove", "--window", window_, "10", "10"});
  keys({"ctrl+alt+Escape"});
  EXPECT_EQ(program_->waitForExit(20s), 0) << program_->err();
  EXPECT_TRUE(std::filesystem::exists(capture.file("final-state.txt")));
}

// The display going away ends the program as closing its window does: exit code 0, the
// captures written, and one line saying so.
struct LostDisplayCase {
  const char* name;
  void (*lose)(const std::string& window, XServer& server);
};

void PrintTo(const LostDisplayCase& row, std::ostream* out) { *out << row.name; }

class LostDisplayTest : public WindowHostTest,
                        public ::testing::WithParamInterface<LostDisplayCase> {};

TEST_P(LostDisplayTest, EndsTheProgramAsClosingTheWindowDoes) {
  XServer own;  // the server may end: a server of this test's own
  if (!own.failure().empty()) GTEST_SKIP() << own.failure();
  const TempDir capture;
  program_ = startProgram({.program = cardProgram,
                           .env = {{"MODE13_TEST_CARD", "graphics"},
                                   {"MODE13_DISPLAY", "window"},
                                   {"DISPLAY", own.display()},
                                   {"ASAN_OPTIONS", "detect_leaks=0"},
                                   {"MODE13_CAPTURE", capture.path()}},
                           .workingDirectory = dir_.path()});
  std::string window;
  ASSERT_TRUE(eventually(
      [&] {
        try {
          window = runTool({"xdotool", "search", "--onlyvisible", "--name", "^" + cardProgram + "$"},
                           own.environment());
          return true;
        } catch (const std::exception&) {
          return false;
        }
      },
      20s));
  ASSERT_TRUE(eventually([&] { return program_->out().starts_with("ready\n"); }, 20s))
      << program_->err();
  GetParam().lose(window.substr(0, window.find('\n')), own);
  EXPECT_EQ(program_->waitForExit(20s), 0) << program_->err();
  const std::string told = program_->err();
  EXPECT_NE(told.find("went away"), std::string::npos) << told;
  EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
  EXPECT_TRUE(std::filesystem::exists(capture.file("final-state.txt")));
}

INSTANTIATE_TEST_SUITE_P(
    , LostDisplayTest,
    ::testing::Values(
        // What xkill does: the server closes the program's connection.
        LostDisplayCase{"ConnectionKilled",
                        [](const std::string& window, XServer& server) {
                          runTool({"xdotool", "windowkill", window}, server.environment());
                        }},
        LostDisplayCase{"WindowDestroyedFromOutside",
                        [](const std::string& window, XServer& server) {
                          runTool({"xdotool", "windowclose", window}, server.environment());
                        }},
        LostDisplayCase{"ServerEnded", [](const std::string&, XServer& server) { server.end(); }}),
    [](const auto& info) { return std::string(info.param.name); });

// The server ended at moments spread over the window's opening, from before the first X
// call to after the window shows: the run ends as one without a display (125) or as a
// closed window (0), in one line either way, never by a crash or Xlib's own exit, and
// leaves no unfinished recording behind.
TEST_F(WindowHostTest, TheServerEndingWhileTheWindowOpensEndsTheRunInOneLine) {
  for (const int afterMs : {0, 20, 40, 60, 80, 100, 120, 140, 170, 200, 300, 500}) {
    XServer own;
    if (!own.failure().empty()) GTEST_SKIP() << own.failure();
    const TempDir files;
    const auto program = startProgram({.program = "springlit",
                                       .env = {{"MODE13_DISPLAY", "window"},
                                               {"DISPLAY", own.display()},
                                               {"ASAN_OPTIONS", "detect_leaks=0"},
                                               {"MODE13_RECORD", files.file("run.gif")}}});
    std::this_thread::sleep_for(std::chrono::milliseconds(afterMs));
    own.end();
    const auto code = program->waitForExit(20s);
    const std::string told = program->err();
    ASSERT_TRUE(code == 0 || code == 125) << afterMs << " ms: " << program->endingSignal() << " " << told;
    EXPECT_TRUE(told.starts_with(code == 0 ? "mode13: the display" : "mode13: no graphical display:")) << told;
    EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
    for (const auto& entry : std::filesystem::directory_iterator(files.path()))
      EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << afterMs << " ms: " << entry.path();
  }
}

// The display lost while an ended program's window waits for a key: the program's own
// exit code stays.
TEST_F(WindowHostTest, ALostDisplayDuringTheEndedWaitKeepsTheProgramsExitCode) {
  start("shipfly");
  keys({"ctrl+c"});  // at the dialogue: "^C", exit code 255
  EXPECT_TRUE(eventually([&] { return windowTitle() == "shipfly - ended, press a key to close\n"; },
                         20s))
      << program_->err();
  xdotool({"windowkill", window_});
  EXPECT_EQ(program_->waitForExit(20s), 255) << program_->err();
  const std::string told = program_->err();
  EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
  EXPECT_NE(told.find("went away"), std::string::npos) << told;
}

// A program that never finishes its frame (shipfly reading an endless picture) still ends
// when its window is closed.
TEST_F(WindowHostTest, ClosingTheWindowEndsAProgramStuckInsideAFrame) {
  start("shipfly");
  xdotool({"type", "--delay", "60", "/dev/zero"});
  keys({"Return"});
  keys({"space"});  // the first flight: its first frame reads the picture, which never ends
  std::this_thread::sleep_for(1s);
  xdotool({"mousemove", "--window", window_, "10", "10"});
  keys({"ctrl+alt+Escape"});
  EXPECT_EQ(program_->waitForExit(20s), 0) << program_->err();
  EXPECT_NE(program_->err().find("during a frame that did not end"), std::string::npos)
      << program_->err();
}

TEST_F(WindowHostTest, ADisplayThatCannotBeOpenedIsNamedInOneLine) {
  // A display number no server of this machine has.
  int number = 90;
  while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number))) ++number;
  const std::string display = ":" + std::to_string(number);
  const auto run = runProgram({.program = "springlit",
                               .env = {{"MODE13_DISPLAY", "window"}, {"DISPLAY", display}},
                               .prefix = {"env", "-u", "WAYLAND_DISPLAY", "-u", "XDG_RUNTIME_DIR"}});
  EXPECT_EQ(run.exitCode, 125);
  EXPECT_EQ(run.err, "mode13: no graphical display: the display '" + display +
                         "' could not be opened\n");
}

TEST_F(WindowHostTest, CtrlCAndCtrlBreakAreTheBreakKey) {
  for (const char* breakKey : {"ctrl+c", "ctrl+Pause"}) {
    startCard("text", {{"MODE13_TEST_CARD_KEYS", "1"}});
    keys({breakKey});
    EXPECT_EQ(waitForEnd(), 255) << breakKey;
    EXPECT_EQ(cardReport().find("key "), std::string::npos) << breakKey << ": " << cardReport();
  }
}

// The window is drawn on a thread of its own: a display that answers nothing for a while
// never holds the program's loop back.
TEST_F(WindowHostTest, TheProgramsLoopRunsOnWhileTheDisplayAnswersNothing) {
  startCard("graphics", {{"MODE13_TEST_CARD_PASSES", "1"}});
  const auto passesReported = [&] {
    const std::string report = cardReport();
    return std::count(report.begin(), report.end(), '\n');
  };
  xServer().freeze(true);
  const auto before = passesReported();
  const bool ranOn = eventually([&] { return passesReported() >= before + 5; }, 20s);
  xServer().freeze(false);
  EXPECT_TRUE(ranOn) << cardReport();
  EXPECT_EQ(endWithEscape(), 0) << program_->err();
}

// Each of the four programs as a user meets it in the window.
TEST_F(WindowHostTest, SpringnormalRunsInItsWindowAndEndsOnEscape) {
  start("springnormal");
  EXPECT_EQ(xdotool({"getwindowname", window_}), "springnormal\n");
  const Size size = windowSize(window_);
  EXPECT_EQ(size.width * 3, size.height * 4) << size;
  keys({"Escape"});  // it ends on a cleared screen: the window goes at once
  EXPECT_EQ(program_->waitForExit(20s), 0) << program_->err();
}

// After its last key the window stays with the closing notice, until the next key.
TEST_F(WindowHostTest, ShipflyTakesATypedNameFliesAndKeepsItsClosingNoticeInView) {
  std::string bmp(1074, '\0');
  bmp += std::string(100 * 20, '\x28');  // 20 lines of colour 40
  writeFile(dir_.path() + "/ship.bmp", bmp);
  const TempDir capture;
  start("shipfly", {{"MODE13_CAPTURE", capture.path()}});
  xdotool({"type", "--delay", "60", "ship.bmp"});
  // One key at the prompt, then one for each flight: each shows at least one frame.
  keys({"Return"});
  keys({"space"});
  keys({"x"});
  keys({"y"});
  keys({"z"});
  const std::string ended = "shipfly - ended, press a key to close\n";
  EXPECT_TRUE(eventually([&] { return windowTitle() == ended; }, 20s))
      << program_->out() << program_->err();
  // Written when the program ended, before the wait.
  const std::string text = readFile(capture.file("final.txt"));
  EXPECT_TRUE(text.starts_with("Das war's. Auf Wiedersehen !\n")) << text;
  EXPECT_EQ(FinalState(capture.path())["keybuffer"], "2c:7a");
  // Ctrl alone closes nothing (it may start one of the window's keys).
  keys({"ctrl"});
  EXPECT_FALSE(program_->waitForExit(1s)) << program_->err();
  EXPECT_EQ(windowTitle(), ended);
  keys({"q"});
  EXPECT_EQ(program_->waitForExit(20s), 0) << program_->out() << program_->err();
}

// Ended by a signal, a program does not wait for a key on its last text screen, and its
// final captures are written.
TEST_F(WindowHostTest, SigtermEndsAProgramOnATextScreenWithoutWaiting) {
  const TempDir capture;
  start("shipfly", {{"MODE13_CAPTURE", capture.path()}});
  program_->signal(SIGTERM);
  ASSERT_TRUE(program_->waitForExit(20s)) << "waits: " << windowTitle();
  EXPECT_EQ(program_->endingSignal(), SIGTERM) << program_->err();
  EXPECT_NE(readFile(capture.file("final.txt")).find("(Dateinamen mit angeben!) :"), std::string::npos);
}

// A run a key script drives ends without waiting, as do programs that end on a cleared
// screen (springlit above).
TEST_F(WindowHostTest, AKeyScriptRunClosesAtOnceOnItsClosingNotice) {
  std::string bmp(1074, '\0');
  writeFile(dir_.path() + "/ship.bmp", bmp);
  const auto run = runProgram({.program = "shipfly",
                               .env = {{"MODE13_DISPLAY", "window"},
                                       {"DISPLAY", xServer().display()},
                                       {"ASAN_OPTIONS", "detect_leaks=0"},
                                       {"MODE13_KEYS", "ship.bmp{Enter}{Space}xyz"}},
                               .workingDirectory = dir_.path(),
                               .timeoutSeconds = 60});
  EXPECT_EQ(run.exitCode, 0) << run.err;
}

// A program that ends at once, with a display driver that compiles its drawing code on
// first use and keeps none of it from an earlier run (as for a new user): the driver's
// libraries must still be there while the window's thread draws its last picture.
TEST_F(WindowHostTest, AProgramEndingAsItsWindowFirstDrawsEndsCleanly) {
  writeFile(dir_.path() + "/ship.bmp", std::string(1074, '\0'));
  for (int run = 1; run <= 3; ++run) {
    const auto ended = runProgram({.program = "shipfly",
                                   .env = {{"MODE13_DISPLAY", "window"},
                                           {"DISPLAY", xServer().display()},
                                           {"MESA_SHADER_CACHE_DISABLE", "true"},
                                           {"ASAN_OPTIONS", "detect_leaks=0"},
                                           {"MODE13_KEYS", "ship.bmp{Enter}{Space}xyz"}},
                                   .workingDirectory = dir_.path(),
                                   .timeoutSeconds = 60});
    ASSERT_EQ(ended.exitCode, 0) << "run " << run << ": " << ended.err;
  }
}

// chargen uses neither the screen nor the keyboard, so it never opens a display: where
// opening one fails loudly, it still loads its font, silently and with exit code 0.
TEST(WindowNeverOpened, ChargenLoadsItsFontWithoutOpeningAWindow) {
  const std::map<std::string, std::string> noDisplay = {
      {"MODE13_DISPLAY", "window"}, {"SDL_VIDEODRIVER", "x11"}, {"DISPLAY", ":no-such-display"}};
  std::map<std::string, std::string> card = noDisplay;
  card["MODE13_TEST_CARD"] = "text";
  const auto opened = runProgram({.program = cardProgram, .env = card, .timeoutSeconds = 60});
  ASSERT_EQ(opened.exitCode, 125) << "a program that shows its screen here: " << opened.err;
  ASSERT_NE(opened.err, "");

  const TempDir dir, capture;
  const std::string font(4096, '\x55');
  writeFile(dir.file("font.raw"), font);
  std::map<std::string, std::string> env = noDisplay;
  env["MODE13_CAPTURE"] = capture.path();
  const auto run = runProgram(
      {.program = "chargen", .args = {"font.raw"}, .env = env, .workingDirectory = dir.path()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(readFile(capture.file("final-font.bin")), font);
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* kind = std::getenv("MODE13_TEST_CARD")) runTestCard(kind);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
