#include "platform/hosts/terminal/console_font_linux.h"

#include <gtest/gtest.h>
#include <linux/kd.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace {

// A machine whose virtual consoles are the descriptors in `consoles`; records every call.
class RecordingConsole final : public pc::ConsoleCalls {
 public:
  // Set these three before the load; they decide how the calls below answer.
  std::set<int> consoles;
  int controllingTerminal = -1;
  bool refusesFont = false;

  std::vector<std::string> trace;
  console_font_op fontOp{};
  std::vector<std::uint8_t> fontData;
  std::vector<unipair> unicodeMap;

  int openControllingTerminal() override {
    trace.push_back("open tty");
    return controllingTerminal;
  }

  int ioctl(int fd, unsigned long request, void* argument) override {
    const std::string on = " " + std::to_string(fd);
    switch (request) {
      case KDGKBTYPE:
        trace.push_back("keyboard type" + on);
        // This answer is what marks a descriptor as a virtual console; any other descriptor fails
        // the request, as a plain terminal or a file would.
        if (!consoles.count(fd)) return -1;
        *static_cast<char*>(argument) = KB_101;
        return 0;
      case KDFONTOP: {
        trace.push_back("font" + on);
        fontOp = *static_cast<console_font_op*>(argument);
        // Each glyph takes 32 bytes whatever its height, so 256 glyphs make 8192 bytes. They are
        // copied here because the pointer in fontOp need not stay valid after the call.
        fontData.assign(fontOp.data, fontOp.data + fontOp.charcount * 32);
        // The refusal comes after the recording, so a refused font still shows in the trace.
        return refusesFont ? -1 : 0;
      }
      case PIO_UNIMAPCLR:
        trace.push_back("clear map" + on);
        return 0;
      case PIO_UNIMAP: {
        trace.push_back("map" + on);
        const auto& map = *static_cast<unimapdesc*>(argument);
        unicodeMap.assign(map.entries, map.entries + map.entry_ct);
        return 0;
      }
      default:
        // Goes into the trace as well, so a request not foreseen here makes the trace comparisons
        // fail.
        trace.push_back("unexpected request" + on);
        return -1;
    }
  }

  void close(int fd) override { trace.push_back("close " + std::to_string(fd)); }
};

struct ConsoleCase {
  const char* name;
  std::set<int> consoles;
  int controllingTerminal;
  std::vector<std::string> trace;
};

// Keeps the test's listed name free of the case's bytes.
void PrintTo(const ConsoleCase& c, std::ostream* out) { *out << c.name; }

class ConsoleChoice : public testing::TestWithParam<ConsoleCase> {};

// The whole trace is compared, so an extra call, a missing one or a changed order fails the case.
TEST_P(ConsoleChoice, FontGoesToTheFirstVirtualConsoleFound) {
  RecordingConsole console;
  console.consoles = GetParam().consoles;
  console.controllingTerminal = GetParam().controllingTerminal;
  pc::loadLinuxConsoleFont(pc::FontMemory(), console);
  EXPECT_EQ(console.trace, GetParam().trace);
}

// The standard streams are asked in the order output, input, error. The controlling terminal is
// opened only when all three have failed.
const std::vector<std::string> probeStandardStreams = {"keyboard type 1", "keyboard type 0",
                                                       "keyboard type 2"};

// The first list is taken by value, so the shared probe list stays unchanged.
std::vector<std::string> after(std::vector<std::string> first,
                               const std::vector<std::string>& then) {
  first.insert(first.end(), then.begin(), then.end());
  return first;
}

// In the first case descriptor 0 is a console too, yet 1 is asked first and ends the search. Only
// a terminal opened during the search is closed again, whether or not it proves to be a console.
INSTANTIATE_TEST_SUITE_P(
    , ConsoleChoice,
    testing::Values(
        ConsoleCase{"StandardOutput", {1, 0}, 7,
                    {"keyboard type 1", "font 1", "clear map 1", "map 1"}},
        ConsoleCase{"StandardError", {2}, 7,
                    after(probeStandardStreams, {"font 2", "clear map 2", "map 2"})},
        ConsoleCase{"ControllingTerminal", {7}, 7,
                    after(probeStandardStreams,
                          {"open tty", "keyboard type 7", "font 7", "clear map 7", "map 7",
                           "close 7"})},
        ConsoleCase{"TerminalThatIsNoConsole", {}, 7,
                    after(probeStandardStreams, {"open tty", "keyboard type 7", "close 7"})},
        ConsoleCase{"NoTerminalAtAll", {}, -1, after(probeStandardStreams, {"open tty"})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConsoleFont, KernelTakesBlockZeroAsGlyphsOfEightBySixteen32Apart) {
  std::vector<std::uint8_t> glyphs(256 * 16);
  // The term i * 7 alone repeats every 256 bytes, which is every 16 glyphs. Adding the glyph
  // number i / 16 makes first lines differ: glyph 1 starts with 113, glyph 16 with 16 instead of
  // 0.
  for (std::size_t i = 0; i < glyphs.size(); ++i) glyphs[i] = static_cast<std::uint8_t>(i * 7 + i / 16);
  pc::FontMemory font;
  font.loadGlyphs(glyphs.data(), 16, 256, 0, 0);
  // A second block with other contents shows that the load reads block 0 and not whatever was
  // loaded last.
  const std::vector<std::uint8_t> otherBlock(256 * 16, 0x55);
  font.loadGlyphs(otherBlock.data(), 16, 256, 0, 1);

  RecordingConsole console;
  console.consoles = {1};
  pc::loadLinuxConsoleFont(font, console);

  EXPECT_EQ(console.fontOp.op, unsigned{KD_FONT_OP_SET});
  EXPECT_EQ(console.fontOp.flags, 0u);
  EXPECT_EQ(console.fontOp.width, 8u);
  EXPECT_EQ(console.fontOp.height, 16u);
  EXPECT_EQ(console.fontOp.charcount, 256u);
  // The last 16 bytes of each 32-byte slot stay zero: glyph 1 fills bytes 32 to 47, and 48 to 63
  // are padding.
  std::vector<std::uint8_t> expected(256 * 32, 0);
  for (int code = 0; code < 256; ++code)
    for (int line = 0; line < 16; ++line)
      expected[code * 32 + line] = glyphs[code * 16 + line];
  EXPECT_EQ(console.fontData, expected);
}

TEST(ConsoleFont, EachGlyphStandsForItsCodePage437Character) {
  RecordingConsole console;
  console.consoles = {1};
  pc::loadLinuxConsoleFont(pc::FontMemory(), console);

  // A set ignores the order of the pairs and merges duplicates, so the size below counts distinct
  // pairs.
  std::set<std::pair<unsigned, unsigned>> map;
  for (const unipair& pair : console.unicodeMap) map.insert({pair.unicode, pair.fontpos});
  EXPECT_EQ(map.size(), 255u);  // every code but 0, which stands for no character
  EXPECT_TRUE(map.count({'A', 0x41}));
  EXPECT_TRUE(map.count({0x263A, 0x01}));  // the smiling face
  EXPECT_TRUE(map.count({0x2554, 0xC9}));  // a double box corner
  EXPECT_TRUE(map.count({0x25A0, 0xFE}));
}

TEST(ConsoleFont, RefusedFontLeavesTheMapAlone) {
  RecordingConsole console;
  console.consoles = {7};
  // The console is reached through the controlling terminal so that the trace also shows it being
  // closed after the refusal.
  console.controllingTerminal = 7;
  console.refusesFont = true;
  pc::loadLinuxConsoleFont(pc::FontMemory(), console);
  EXPECT_EQ(console.trace,
            after(probeStandardStreams, {"open tty", "keyboard type 7", "font 7", "close 7"}));
}

}  // namespace
