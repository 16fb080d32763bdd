#include "platform/hosts/terminal/input_decoder.h"

#include <gtest/gtest.h>

namespace pc {
namespace {

using Kind = TerminalKeyEvent::Kind;
using Events = std::vector<TerminalKeyEvent>;

TerminalKeyEvent press(std::uint8_t scan, std::optional<std::uint8_t> character,
                       std::uint8_t bufferScan = 0) {
  return {Kind::press, {scan, character, bufferScan}};
}
TerminalKeyEvent reportedPress(std::uint8_t scan, std::optional<std::uint8_t> character) {
  return {Kind::press, {scan, character}, 0, true};
}
TerminalKeyEvent release(std::uint8_t scan) { return {Kind::release, {scan, std::nullopt}}; }
TerminalKeyEvent typed(std::uint8_t character) {
  return {Kind::typed, {0, std::nullopt}, character};
}
const TerminalKeyEvent ctrlBreak{Kind::ctrlBreak};

struct DecodeCase {
  const char* what;
  std::string bytes;
  Events expected;
};

void PrintTo(const DecodeCase& c, std::ostream* out) { *out << c.what; }

class LegacyInput : public testing::TestWithParam<DecodeCase> {};

TEST_P(LegacyInput, DecodesToKeys) {
  TerminalInputDecoder decoder;
  EXPECT_EQ(decoder.decode(GetParam().bytes, 0), GetParam().expected) << GetParam().what;
  EXPECT_FALSE(decoder.deadlineMs()) << "nothing may be held back";
}

INSTANTIATE_TEST_SUITE_P(
    Keys, LegacyInput,
    testing::Values(
        DecodeCase{"letter", "a", {press(0x1E, 'a')}},
        DecodeCase{"shifted letter shares the key", "A", {press(0x1E, 'A')}},
        DecodeCase{"sign", "?", {press(0x35, '?')}},
        DecodeCase{"enter sends CR in raw mode", "\r", {press(0x1C, 0x0D)}},
        DecodeCase{"DEL is Backspace", "\x7f", {press(0x0E, 0x08)}},
        DecodeCase{"BS is Backspace", "\b", {press(0x0E, 0x08)}},
        DecodeCase{"tab", "\t", {press(0x0F, 0x09)}},
        DecodeCase{"Ctrl-C is the break key", "\x03", {ctrlBreak}},
        DecodeCase{"Ctrl+letter: its control code on the letter's key", "\x01", {press(0x1E, 0x01)}},
        DecodeCase{"Ctrl-J on J", "\n", {press(0x24, 0x0A)}},
        DecodeCase{"Ctrl-Z stops the program", "\x1a", {{Kind::suspend}}},
        DecodeCase{"cursor key", "\x1b[A", {press(0x48, 0)}},
        DecodeCase{"cursor key, application mode", "\x1bOD", {press(0x4B, 0)}},
        DecodeCase{"cursor key with modifiers", "\x1b[1;5C", {press(0x4D, 0)}},
        DecodeCase{"home, two forms", "\x1b[H\x1b[1~", {press(0x47, 0), press(0x47, 0)}},
        DecodeCase{"delete", "\x1b[3~", {press(0x53, 0)}},
        DecodeCase{"page down", "\x1b[6~", {press(0x51, 0)}},
        DecodeCase{"F1, three forms", "\x1bOP\x1b[11~\x1b[[A",
                   {press(0x3B, 0), press(0x3B, 0), press(0x3B, 0)}},
        DecodeCase{"F5", "\x1b[15~", {press(0x3F, 0)}},
        DecodeCase{"the editing block's other forms", "\x1b[2~\x1b[4~\x1b[5~\x1b[7~\x1b[8~\x1b[F",
                   {press(0x52, 0), press(0x4F, 0), press(0x49, 0), press(0x47, 0), press(0x4F, 0),
                    press(0x4F, 0)}},
        DecodeCase{"F2 to F10", "\x1bOQ\x1bOR\x1bOS\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
                   {press(0x3C, 0), press(0x3D, 0), press(0x3E, 0), press(0x40, 0), press(0x41, 0),
                    press(0x42, 0), press(0x43, 0), press(0x44, 0)}},
        DecodeCase{"the Linux console's F1 to F5", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E",
                   {press(0x3B, 0), press(0x3C, 0), press(0x3D, 0), press(0x3E, 0), press(0x3F, 0)}},
        DecodeCase{"F11 and F12 keep the buffer's own scan codes", "\x1b[23~\x1b[24~",
                   {press(0x57, 0, 0x85), press(0x58, 0, 0x86)}},
        DecodeCase{"Ctrl+F11 and Ctrl+F12 are the slowdown keys", "\x1b[23;5~\x1b[24;5~",
                   {{Kind::slowDown}, {Kind::speedUp}}},
        DecodeCase{"F11 with another modifier is F11", "\x1b[23;2~\x1b[23;7~",
                   {press(0x57, 0, 0x85), press(0x57, 0, 0x85)}},
        DecodeCase{"Shift+Tab", "\x1b[Z", {press(0x0F, 0)}},
        DecodeCase{"keypad Enter in application mode", "\x1bOM", {press(0x1C, 0x0D)}},
        DecodeCase{"escape then a letter: two keys", "\x1bx", {press(0x01, 0x1B), press(0x2D, 'x')}},
        DecodeCase{"two escapes", "\x1b\x1b[B", {press(0x01, 0x1B), press(0x50, 0)}},
        DecodeCase{"UTF-8 in code page 437: typed", "\xc3\xa4", {typed(0x84)}},
        DecodeCase{"three-byte UTF-8", "\xe2\x96\x91", {typed(0xB0)}},
        DecodeCase{"outside code page 437: nothing", "\xe2\x82\xac", {}},
        DecodeCase{"stray byte dropped", "\xff" "a", {press(0x1E, 'a')}},
        DecodeCase{"broken UTF-8: the lead dropped, the rest kept", "\xc3(", {press(0x0A, '(')}},
        DecodeCase{"overlong UTF-8 dropped", "\xe0\x80\xaf", {}},
        DecodeCase{"unknown sequence dropped", "\x1b[99~" "b", {press(0x30, 'b')}},
        DecodeCase{"device attributes reply", "\x1b[?62;22c", {{Kind::deviceAttributes}}},
        DecodeCase{"other private replies ignored", "\x1b[>1;95;0c\x1b[?1;2$y", {}},
        DecodeCase{"protocol answer", "\x1b[?0u", {{Kind::keyboardProtocolOffered}}},
        DecodeCase{"several at once", "ab\x1b[B\r",
                   {press(0x1E, 'a'), press(0x30, 'b'), press(0x50, 0), press(0x1C, 0x0D)}}));

class ProtocolInput : public testing::TestWithParam<DecodeCase> {};

TEST_P(ProtocolInput, DecodesReports) {
  TerminalInputDecoder decoder;
  decoder.setKeyboardProtocol(true);
  EXPECT_EQ(decoder.decode(GetParam().bytes, 0), GetParam().expected) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ProtocolInput,
    testing::Values(
        DecodeCase{"press", "\x1b[97u", {reportedPress(0x1E, 'a')}},
        DecodeCase{"explicit press", "\x1b[97;1:1u", {reportedPress(0x1E, 'a')}},
        DecodeCase{"repeat presses again", "\x1b[97;1:2u", {reportedPress(0x1E, 'a')}},
        DecodeCase{"release", "\x1b[97;1:3u", {release(0x1E)}},
        DecodeCase{"reported text is the character", "\x1b[97;2;65u", {reportedPress(0x1E, 'A')}},
        DecodeCase{"shift without text", "\x1b[97;2u", {reportedPress(0x1E, 'A')}},
        DecodeCase{"escape", "\x1b[27u", {reportedPress(0x01, 0x1B)}},
        DecodeCase{"escape released", "\x1b[27;1:3u", {release(0x01)}},
        DecodeCase{"enter", "\x1b[13u", {reportedPress(0x1C, 0x0D)}},
        DecodeCase{"backspace", "\x1b[127u", {reportedPress(0x0E, 0x08)}},
        DecodeCase{"Ctrl-C is the break key", "\x1b[99;5u", {ctrlBreak}},
        DecodeCase{"its release is only a release", "\x1b[99;5:3u", {release(0x2E)}},
        DecodeCase{"Ctrl-Z stops the program", "\x1b[122;5u", {{Kind::suspend}}},
        DecodeCase{"Ctrl+letter", "\x1b[115;5u", {reportedPress(0x1F, 0x13)}},
        DecodeCase{"shift key", "\x1b[57441;2u", {reportedPress(0x2A, std::nullopt)}},
        DecodeCase{"shift key released", "\x1b[57441;1:3u", {release(0x2A)}},
        DecodeCase{"another layout's letter: typed", "\x1b[228;1;228u", {typed(0x84)}},
        DecodeCase{"another layout's letter released: nothing", "\x1b[228;1:3u", {}},
        DecodeCase{"cursor key released", "\x1b[1;1:3A", {release(0x48)}},
        DecodeCase{"cursor key pressed", "\x1b[A", {reportedPress(0x48, 0)}},
        DecodeCase{"function key released", "\x1b[15;1:3~", {release(0x3F)}},
        DecodeCase{"the slowdown keys step again on repeat, never released",
                   "\x1b[23;5~\x1b[23;5:2~\x1b[23;5:3~\x1b[24;5:1~\x1b[24;5:3~",
                   {{Kind::slowDown}, {Kind::slowDown}, {Kind::speedUp}}},
        DecodeCase{"pasted text is still plain text", "x", {press(0x2D, 'x')}}));

TEST(EscapeTimeout, LoneEscapeIsTheKeyOnceTheTimeoutPasses) {
  TerminalInputDecoder decoder;
  EXPECT_EQ(decoder.decode("\x1b", 1000), Events{});
  EXPECT_EQ(decoder.deadlineMs(), 1000 + TerminalInputDecoder::escapeTimeoutMs);
  EXPECT_EQ(decoder.decode("", 1000 + TerminalInputDecoder::escapeTimeoutMs - 1), Events{});
  EXPECT_EQ(decoder.decode("", 1000 + TerminalInputDecoder::escapeTimeoutMs),
            Events{press(0x01, 0x1B)});
  EXPECT_FALSE(decoder.deadlineMs());
}

TEST(EscapeTimeout, SequenceSplitAcrossReadsIsOneKey) {
  TerminalInputDecoder decoder;
  EXPECT_EQ(decoder.decode("\x1b", 0), Events{});
  EXPECT_EQ(decoder.decode("[1;", 10), Events{});
  EXPECT_EQ(decoder.decode("5C", 20), Events{press(0x4D, 0)});
}

TEST(EscapeTimeout, TheLinuxConsolesFunctionKeySplitAfterItsBracketsIsOneKey) {
  TerminalInputDecoder decoder;
  EXPECT_EQ(decoder.decode("\x1b[[", 0), Events{});
  EXPECT_EQ(decoder.decode("E", 10), Events{press(0x3F, 0)});
}

TEST(EscapeTimeout, UnfinishedSequenceExpiresAsEscapeAndItsBytes) {
  TerminalInputDecoder decoder;
  decoder.decode("\x1b[", 0);
  EXPECT_EQ(decoder.decode("", 60), (Events{press(0x01, 0x1B), press(0x1A, '[')}));
}

TEST(EscapeTimeout, EscapeJustArrivedWaitsEvenAfterAnOldOneExpires) {
  TerminalInputDecoder decoder;
  decoder.decode("\x1b[", 0);
  EXPECT_EQ(decoder.decode("B\x1b", 70), Events{press(0x50, 0)});
  EXPECT_EQ(decoder.deadlineMs(), 70 + TerminalInputDecoder::escapeTimeoutMs);
}

TEST(EscapeTimeout, AReplyCutOffWaitsLongerAndIsNeverTyped) {
  TerminalInputDecoder decoder;
  EXPECT_EQ(decoder.decode("\x1b[?62;", 0), Events{});
  EXPECT_EQ(decoder.deadlineMs(), TerminalInputDecoder::replyTimeoutMs);
  EXPECT_EQ(decoder.decode("22c", 500), Events{{Kind::deviceAttributes}});
  EXPECT_EQ(decoder.decode("\x1b[?6", 600), Events{});
  EXPECT_EQ(decoder.decode("", 600 + TerminalInputDecoder::escapeTimeoutMs), Events{});
  EXPECT_EQ(decoder.decode("", 600 + TerminalInputDecoder::replyTimeoutMs), Events{}) << "dropped";
  EXPECT_FALSE(decoder.deadlineMs());
  EXPECT_EQ(decoder.decode("a", 1700), Events{press(0x1E, 'a')});
}

// An answer the link cuts after its Escape or after "ESC [", while one is awaited; the
// user's own Escape meanwhile is still the key, well within half a second.
TEST(EscapeTimeout, AReplySplitBeforeItsMarkerIsRecognisedWhileOneIsAwaited) {
  constexpr int wait = TerminalInputDecoder::splitReplyTimeoutMs;
  static_assert(wait < 500);
  for (const char* start : {"\x1b", "\x1b["}) {
    TerminalInputDecoder decoder;
    decoder.setAnswerAwaited(true);
    EXPECT_EQ(decoder.decode(start, 0), Events{});
    EXPECT_EQ(decoder.decode("", wait - 1), Events{}) << start;
    EXPECT_EQ(decoder.decode(std::string(start) == "\x1b" ? "[?62;22c" : "?62;22c", wait - 1),
              Events{{Kind::deviceAttributes}}) << start;
  }
  TerminalInputDecoder decoder;
  decoder.setAnswerAwaited(true);
  decoder.decode("\x1b", 0);
  EXPECT_EQ(decoder.decode("", wait), Events{press(0x01, 0x1B)});
}

TEST(EscapeTimeout, SplitUtf8CharacterIsJoined) {
  TerminalInputDecoder decoder;
  EXPECT_EQ(decoder.decode("\xc3", 0), Events{});
  EXPECT_EQ(decoder.decode("\xbc", 5), Events{typed(0x81)});
}

}  // namespace
}  // namespace pc
