// The real shipfly on the none host: the dialogue on the text screen, the three flights
// in the captured frames, the keys that end them, and every way it stops.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/indexed_png.h"
#include "tests/support/final_state.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

namespace {

using mode13::test::FinalState;
using mode13::test::ProgramRun;
using mode13::test::readFile;
using mode13::test::TempDir;
using mode13::test::writeFile;

using Frame = std::vector<std::uint8_t>;

const std::string question =
    "Wo befindet sich das Bild \"SHIPR2.BMP\"(Dateinamen mit angeben!) :";
const std::vector<std::string> introduction = {
    "Hallo Leute !",
    "Ihr seht jetzt ein Raumschiff das über einen mit Random erzeugten",
    "Hintergrund fliegt. Dabei wird erst kein virtueller Schirm eingesetzt,",
    "dann setzen wir einen ein , der uns die Berechnung des Hintergrunds",
    "erspart. Als drittes gibt es das ganze nochmal mit zwei virtuellen",
    "Schirmen , wobei das BMP nur nuch ins Ram geladen wird und nicht mehr",
    "direkt in den Videospeicher . Schaun mer mal was am besten funzt !",
    "< Taste drücken >",
};
const std::string closingNotice = "Das war's. Auf Wiedersehen !";

// The ship of these tests: 3 lines of 100 pixels after the 1074 bytes the reader skips.
constexpr int shipLines = 3;
std::uint8_t shipColour(int column, int line) { return 30 + (column + 7 * line) % 200; }
std::string shipFile() {
  std::string bytes(1074, '\0');
  for (int line = 0; line < shipLines; ++line)
    for (int column = 0; column < 100; ++column) bytes += static_cast<char>(shipColour(column, line));
  return bytes;
}

struct Outcome {
  mode13::test::ProgramResult result;
  std::string captureDir;

  std::vector<std::string> screen() const {  // final.txt, one entry per row
    std::vector<std::string> rows;
    std::istringstream text(readFile(captureDir + "/final.txt"));
    for (std::string row; std::getline(text, row);) rows.push_back(row);
    return rows;
  }
  std::string state(const std::string& key) const { return FinalState(captureDir)[key]; }
  Frame picture(const std::string& name) const {
    const auto image = mode13::test::readIndexedPng(captureDir + "/" + name);
    EXPECT_EQ(image.width, 320);
    return image.pixels;
  }
  Frame frame(int n) const {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%05d.png", n);
    return picture(name);
  }
};

Outcome runShipfly(const TempDir& dir, const std::string& keys,
                   std::map<std::string, std::string> env = {}, std::string input = "",
                   std::vector<std::string> prefix = {}) {
  env["MODE13_KEYS"] = keys;
  if (!env.contains("MODE13_CAPTURE")) env["MODE13_CAPTURE"] = dir.file("capture");
  ProgramRun run{.program = "shipfly", .env = env, .input = std::move(input),
                 .workingDirectory = dir.path(), .prefix = std::move(prefix)};
  return {mode13::test::runProgram(run), env["MODE13_CAPTURE"]};
}

std::vector<std::string> screenOf(std::vector<std::string> rows) {
  rows.resize(25);
  return rows;
}

int shipPixelsAt(const Frame& frame, int left, int bottom) {
  int matching = 0;
  for (int line = 0; line < shipLines; ++line)
    for (int column = 0; column < 100; ++column)
      matching += frame[(bottom - line) * 320 + left + column] == shipColour(column, line);
  return matching;
}

bool horizonDrawn(const Frame& frame) {
  return std::all_of(frame.begin() + 100 * 320, frame.begin() + 101 * 320,
                     [](std::uint8_t c) { return c == 9; });
}

struct Box {
  int left, top, right, bottom;
};

// True when the frames differ nowhere outside the box.
bool sameOutside(const Frame& a, const Frame& b, Box box) {
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      if ((x < box.left || x > box.right || y < box.top || y > box.bottom) &&
          a[y * 320 + x] != b[y * 320 + x])
        return false;
  return true;
}

int differingPixels(const Frame& a, const Frame& b) {
  int count = 0;
  for (std::size_t i = 0; i < a.size(); ++i) count += a[i] != b[i];
  return count;
}

// ---- The dialogue ----

TEST(ShipflyDialogue, WritesItsLinesOnTheTextScreenAndEchoesTheEditedName) {
  const TempDir dir;
  // No key for "< Taste drücken >": the none host ends the run there, screen intact.
  const auto run = runShipfly(dir, "xyz{Esc}ab{Left}{F11}X{Backspace}c.bmp  {Enter}");
  EXPECT_EQ(run.result.exitCode, 124);
  std::vector<std::string> expected = {question, "abc.bmp"};
  expected.insert(expected.end(), introduction.begin(), introduction.end());
  EXPECT_EQ(run.screen(), screenOf(expected));
  EXPECT_EQ(run.state("cursor"), "10,0");
  EXPECT_EQ(run.result.out, "");
}

TEST(ShipflyDialogue, TakesAtMost126CharactersOfTheName) {
  const TempDir dir;
  const auto run = runShipfly(dir, std::string(130, 'a') + "{Enter}");
  const auto rows = run.screen();
  ASSERT_GE(rows.size(), 4u);
  EXPECT_EQ(rows[1], std::string(80, 'a'));
  EXPECT_EQ(rows[2], std::string(46, 'a'));
  EXPECT_EQ(rows[3], introduction[0]);
}

TEST(ShipflyDialogue, OpensTheFileTheEditedLineNames) {
  const std::string name79(79, 'n'), name77(77, 'n');
  struct Case {
    std::string typed, file;
  };
  for (const auto& c : {Case{"abc{Backspace}{Backspace}{Backspace}ship.bmp", "ship.bmp"},
                        // Keys without a character: their scan codes are not typed.
                        Case{"sh{Left}{Up}{Home}{Del}{F5}{F11}{F12}ip.bmp", "ship.bmp"},
                        // Back from the second row into the first, and on.
                        Case{name77 + "xyzu{Backspace}{Backspace}{Backspace}{Backspace}.b", name77 + ".b"},
                        Case{"abc{Esc}ship.bmp", "ship.bmp"},
                        Case{"ship.bmp  ", "ship.bmp  "},  // trailing blanks are kept
                        Case{"schiff\u00fc.bmp", "schiff\u00fc.bmp"},
                        Case{name79 + "zzz", name79}}) {
    const TempDir dir;
    writeFile(dir.file(c.file), shipFile());
    const auto run = runShipfly(dir, c.typed + "{Enter}{Space}xyz");
    EXPECT_EQ(run.result.exitCode, 0) << c.typed << ": " << run.result.out;
  }
}

// ---- The three flights ----

TEST(ShipflyKeys, EachFlightShowsAFrameAndEndsOnTheNextKey) {
  struct Case {
    std::string keys;
    int frames;
    std::string keysLeft;
  };
  for (const auto& c : {
           // Keys waiting already: one frame each, and the third key stays in the buffer.
           Case{"{Space}xyz", 3, "2c:7a"},
           // Thirteen keys read, four left: they straddle the end of the buffer's ring of
           // sixteen words, and F11 and F12 keep the enhanced BIOS's codes there.
           Case{"{Space}xyz{F11}{F12}{Left}", 3, "2c:7a 85:00 86:00 4b:00"},
           // A key of two codes ends the second flight; its second code ends the third
           // after its first frame.
           Case{"{Space}@4x@7{Up}", 8, ""},
           // The same at "< Taste drücken >": the first flight ends after one frame.
           Case{"{Up}@5x@7y", 7, "15:79"},
       }) {
    const TempDir dir;
    writeFile(dir.file("ship.bmp"), shipFile());
    const auto run = runShipfly(dir, "ship.bmp{Enter}" + c.keys, {{"MODE13_CAPTURE_FRAMES", "100000"}});
    EXPECT_EQ(run.result.exitCode, 0) << c.keys;
    EXPECT_EQ(run.state("frames"), std::to_string(c.frames)) << c.keys;
    EXPECT_EQ(run.state("keybuffer"), c.keysLeft) << c.keys;
    EXPECT_EQ(run.state("mode"), "03") << c.keys;
    EXPECT_EQ(run.screen(), screenOf({closingNotice})) << c.keys;
  }
}

// One run through all three flights: frames 1-3 the first, 4-6 the second, from 7 on
// the third, which goes on until its ship has left the top and come back.
class ShipflyFlights : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    writeFile(dir_->file("ship.bmp"), shipFile());
    outcome_ = new Outcome(runShipfly(*dir_, "ship.bmp{Enter}{Space}@3x@6y@212z",
                                      {{"MODE13_CAPTURE_FRAMES", "1-9,207,212"}}));
  }
  static void TearDownTestSuite() {
    delete outcome_;
    delete dir_;
  }
  static const Outcome& run() { return *outcome_; }

 private:
  static inline TempDir* dir_ = nullptr;
  static inline Outcome* outcome_ = nullptr;
};

TEST_F(ShipflyFlights, EndsInTextModeWithTheClosingNotice) {
  EXPECT_EQ(run().result.exitCode, 0);
  EXPECT_EQ(run().result.out, "");
  EXPECT_EQ(run().state("mode"), "03");
  EXPECT_EQ(run().state("frames"), "212");
  EXPECT_EQ(run().screen(), screenOf({closingNotice}));
}

TEST_F(ShipflyFlights, TheFirstDrawsANewBackgroundEveryFrame) {
  for (int n = 1; n <= 3; ++n) {
    const Frame frame = run().frame(n);
    EXPECT_EQ(shipPixelsAt(frame, 100, 200 - n), 300) << n;
    EXPECT_TRUE(horizonDrawn(frame)) << n;
  }
  EXPECT_GT(differingPixels(run().frame(1), run().frame(2)), 60000);
}

TEST_F(ShipflyFlights, TheSecondCopiesOneBackgroundFromTheFirstVirtualScreen) {
  const Frame first = run().frame(4), second = run().frame(5), third = run().frame(6);
  // Its first frame is shown before the first copy: the first flight left the screen black.
  EXPECT_TRUE(std::all_of(first.begin(), first.end(), [](std::uint8_t c) { return c == 0; }));
  EXPECT_EQ(shipPixelsAt(second, 100, 199), 300);
  EXPECT_EQ(shipPixelsAt(third, 100, 198), 300);
  EXPECT_LT(shipPixelsAt(third, 100, 199), 30);  // no trail left where it was
  EXPECT_TRUE(sameOutside(second, third, {100, 196, 199, 199}));
  EXPECT_TRUE(horizonDrawn(second));
  EXPECT_GT(differingPixels(second, run().frame(3)), 60000);
}

TEST_F(ShipflyFlights, TheThirdComposesEachFrameOverItsOwnBackground) {
  for (int n = 7; n <= 9; ++n) EXPECT_EQ(shipPixelsAt(run().frame(n), 100, 206 - n), 300) << n;
  EXPECT_LT(shipPixelsAt(run().frame(9), 100, 199), 30);  // no trail left where it was
  EXPECT_TRUE(sameOutside(run().frame(7), run().frame(9), {100, 195, 199, 199}));
  EXPECT_TRUE(horizonDrawn(run().frame(7)));
  EXPECT_GT(differingPixels(run().frame(7), run().frame(5)), 60000);
}

TEST_F(ShipflyFlights, TheShipReentersOnTheBottomRow64ColumnsLeft) {
  // Frame 207, the flight's 201st: all three lines lie past the end of the image.
  const Frame gone = run().frame(207);
  EXPECT_TRUE(sameOutside(gone, run().frame(7), {100, 197, 199, 199}));
  EXPECT_LT(shipPixelsAt(gone, 100, 199), 30);
  // Frame 212, the 206th: the bottom line is back on row 199, columns 36 to 135.
  const Frame back = run().frame(212);
  EXPECT_EQ(shipPixelsAt(back, 36, 199), 300);
  EXPECT_TRUE(sameOutside(back, gone, {36, 197, 135, 199}));
}

TEST(ShipflyFlight, AnEmptyNameDrawsRedirectedInputInTheFirstFrameOnly) {
  const TempDir dir;
  const auto run = runShipfly(dir, "{Enter}{Space}@2x@3y@4z", {}, shipFile());
  EXPECT_EQ(run.result.exitCode, 0);
  EXPECT_EQ(shipPixelsAt(run.frame(1), 100, 199), 300);
  EXPECT_LT(shipPixelsAt(run.frame(2), 100, 198), 30);
}

TEST(ShipflyFlight, TheTimeOfDaySeedsTheBackground) {
  auto firstFrame = [](const std::string& clock) {
    const TempDir dir;
    writeFile(dir.file("ship.bmp"), shipFile());
    return runShipfly(dir, "ship.bmp{Enter}{Space}xyz",
                      {{"MODE13_CLOCK", clock}, {"MODE13_CAPTURE_FRAMES", "1"}})
        .frame(1);
  };
  const Frame noon = firstFrame("12:00:00.00");
  EXPECT_EQ(noon, firstFrame("12:00:00.00"));
  EXPECT_GT(differingPixels(noon, firstFrame("12:00:01.00")), 60000);
}

TEST(ShipflyFlight, DrawsTheShipThatComesWithItOverTheBackground) {
  const std::string ship = readFile(std::string(MODE13_SOURCE_DIR) + "/shipfly/ship.bmp");
  ASSERT_GT(ship.size(), 1074u);
  auto firstFrame = [](const std::string& picture) {
    const TempDir dir;
    writeFile(dir.file("picture.bmp"), picture);
    return runShipfly(dir, "picture.bmp{Enter}{Space}xyz", {{"MODE13_CAPTURE_FRAMES", "1"}}).frame(1);
  };
  // The same background under a picture of the same size that draws nothing.
  const Frame background = firstFrame(std::string(ship.size(), '\0'));
  Frame expected = background;
  const int lines = static_cast<int>(ship.size() - 1074) / 100;
  for (int line = 0; line < lines; ++line)  // the bottom line on row 199, from column 100
    for (int column = 0; column < 100; ++column)
      if (const auto colour = static_cast<std::uint8_t>(ship[1074 + line * 100 + column]))
        expected[(199 - line) * 320 + 100 + column] = colour;
  const Frame shown = firstFrame(ship);
  EXPECT_EQ(differingPixels(shown, expected), 0);
  EXPECT_GT(differingPixels(shown, background), 1000);
}

// ---- Stops ----

TEST(ShipflyErrors, AFileThatCannotBeOpenedStopsTheFirstFrameWithItsDosCode) {
  struct Case {
    std::string name;
    std::string report;
  };
  for (const auto& c : {Case{"missing.bmp", "Runtime error 002 at drawBitmapSprite:open.\n"},
                        Case{"nowhere/ship.bmp", "Runtime error 003 at drawBitmapSprite:open.\n"},
                        Case{"ship.bmp/inner.bmp", "Runtime error 003 at drawBitmapSprite:open.\n"},
                        Case{"pictures", "Runtime error 005 at drawBitmapSprite:open.\n"}}) {
    const TempDir dir;
    writeFile(dir.file("ship.bmp"), shipFile());
    std::filesystem::create_directory(dir.file("pictures"));
    const auto run = runShipfly(dir, c.name + "{Enter}{Space}");
    EXPECT_EQ(run.result.out, c.report) << c.name;
    EXPECT_EQ(run.result.exitCode, std::stoi(c.report.substr(14, 3))) << c.name;
    // Stopped in the first frame, before it was shown: background and horizon drawn.
    EXPECT_EQ(run.state("mode"), "13") << c.name;
    EXPECT_EQ(run.state("frames"), "0") << c.name;
    const Frame screen = run.picture("final.png");
    EXPECT_TRUE(horizonDrawn(screen)) << c.name;
    EXPECT_GT(std::count_if(screen.begin(), screen.end(), [](std::uint8_t v) { return v != 0; }), 60000);
  }
}

TEST(ShipflyErrors, AFileItMayNotReadIsAccessDenied) {
  const TempDir dir;
  writeFile(dir.file("ship.bmp"), shipFile());
  chmod(dir.file("ship.bmp").c_str(), 0);
  chmod(dir.path().c_str(), 0755);
  std::vector<std::string> prefix;
  if (geteuid() == 0) {  // root reads any file: run as nobody
    if (access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "setpriv is needed to drop root";
    prefix = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
  }
  // No capture: the unprivileged user may not write into the test's folders.
  const auto run = runShipfly(dir, "ship.bmp{Enter}{Space}", {{"MODE13_CAPTURE", ""}}, "", prefix);
  if (run.result.exitCode == 126 || run.result.exitCode == 127)
    GTEST_SKIP() << "the unprivileged user cannot run the built program: " << run.result.err;
  EXPECT_EQ(run.result.out, "Runtime error 005 at drawBitmapSprite:open.\n");
  EXPECT_EQ(run.result.exitCode, 5);
}

TEST(ShipflyErrors, TooLittleMemoryStopsBeforeTheDialogue) {
  struct Case {
    std::string memoryKb;
    int exitCode;
  };
  // 62 KB hold not even the first 64000-byte image, 124 KB not the second, 125 KB both.
  for (const auto& c : {Case{"62", 203}, Case{"124", 203}, Case{"125", 124}}) {
    const TempDir dir;
    const auto run = runShipfly(dir, "", {{"MODE13_MEMORY_KB", c.memoryKb}});
    EXPECT_EQ(run.result.exitCode, c.exitCode) << c.memoryKb;
    if (c.exitCode == 203) {
      EXPECT_EQ(run.result.out, "Runtime error 203 at start:allocate.\n");
      EXPECT_EQ(run.screen(), screenOf({})) << c.memoryKb;
    } else {
      EXPECT_EQ(run.screen()[0], question) << c.memoryKb;
    }
  }
}

TEST(ShipflyBreak, EndsWithCaretCAndExitCode255InEveryState) {
  struct Case {
    std::string keys;
    std::string mode;
    std::vector<std::string> rows;
    int frames;
  };
  for (const auto& c : {
           Case{"{Break}", "03", {question, "^C"}, 0},  // in the dialogue: at once
           // In the first and second flight: ends it like a key; the key read that
           // follows ends the program in the graphics mode.
           Case{"ship.bmp{Enter}{Space}@2{Break}", "13", {"^C"}, 2},
           Case{"ship.bmp{Enter}{Space}@2x@4{Break}", "13", {"^C"}, 4},
           // In the third: the end runs, and the closing notice is followed by "^C".
           Case{"ship.bmp{Enter}{Space}@2x@4y@6{Break}", "03", {closingNotice, "^C"}, 6},
       }) {
    const TempDir dir;
    writeFile(dir.file("ship.bmp"), shipFile());
    const auto run = runShipfly(dir, c.keys, {{"MODE13_CAPTURE_FRAMES", "100000"}});
    EXPECT_EQ(run.result.exitCode, 255) << c.keys;
    EXPECT_EQ(run.result.out, "") << c.keys;
    EXPECT_EQ(run.state("mode"), c.mode) << c.keys;
    EXPECT_EQ(run.state("frames"), std::to_string(c.frames)) << c.keys;
    EXPECT_EQ(run.state("keybuffer"), "") << c.keys;
    EXPECT_EQ(run.state("cursor"), std::to_string(c.rows.size()) + ",0") << c.keys;
    EXPECT_EQ(run.screen(), screenOf(c.rows)) << c.keys;
  }
}

}  // namespace
