// chargen as a user runs it: its messages and exit codes, the font the adapter holds
// afterwards (final-font.bin) and the font the next program's adapter starts with.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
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

constexpr std::size_t fontBytes = 4096;
const std::string usageText = "syntax:\nchargen filename.ext\n";
const std::string notLoadedText = "font file could not be loaded\n";

// The glyph data of one of Debian's 8x16 console fonts: the first 256 glyphs after the
// header. None when the fonts are not installed.
std::optional<std::string> debianConsoleFont(const std::string& name) {
  const std::string path = "/usr/share/consolefonts/" + name + ".psf.gz";
  if (!std::filesystem::exists(path)) return std::nullopt;
  std::FILE* pipe = popen(("gzip -dc '" + path + "'").c_str(), "r");
  if (!pipe) return std::nullopt;
  std::string bytes;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) bytes.append(buffer, n);
  pclose(pipe);
  const bool psf1With16Lines = bytes.size() >= 4 + fontBytes && bytes[0] == 0x36 &&
                               bytes[1] == 0x04 && bytes[3] == 16;
  if (!psf1With16Lines) return std::nullopt;
  return bytes.substr(4, fontBytes);
}

const char* const noDebianFonts = "needs Debian's console fonts (console-setup-linux)";

std::string builtinFont() {
  return std::string(reinterpret_cast<const char*>(pc::builtinFont), fontBytes);
}

// A font no console ships: every glyph's lines differ from the built-in font's.
std::string invertedBuiltinFont() {
  std::string font = builtinFont();
  for (char& line : font) line = static_cast<char>(~line);
  return font;
}

// Runs a program on the none host, which leaves any real console alone.
ProgramResult run(const std::string& program, std::vector<std::string> args,
                  const std::string& stateHome, std::map<std::string, std::string> env = {},
                  std::vector<std::string> prefix = {}) {
  ProgramRun programRun{.program = program, .args = std::move(args)};
  programRun.env = std::move(env);
  programRun.env["XDG_STATE_HOME"] = stateHome;
  programRun.prefix = std::move(prefix);
  return runProgram(programRun);
}

// The 256 glyphs the next program's adapter starts with.
std::string keptFont(const std::string& stateHome) {
  pc::FontMemory font;
  pc::FontStateFile(stateHome + "/mode13/font-memory.bin").restore(font);
  const auto glyphs = font.block0Glyphs16();
  return std::string(glyphs.begin(), glyphs.end());
}

// chargen on one file, with the adapter's font at exit.
struct Load {
  ProgramResult result;
  std::string finalFont;
};

Load loadFontFile(const std::string& fileName, const std::string& stateHome) {
  const TempDir capture;
  Load load{run("chargen", {fileName}, stateHome, {{"MODE13_CAPTURE", capture.path()}}), ""};
  if (std::filesystem::exists(capture.file("final-font.bin")))
    load.finalFont = readFile(capture.file("final-font.bin"));
  return load;
}

// A state folder whose kept font is `font`, as chargen leaves it.
void keepFont(const TempDir& state, const std::string& font) {
  const TempDir files;
  writeFile(files.file("font.raw"), font);
  ASSERT_EQ(run("chargen", {files.file("font.raw")}, state.path()).exitCode, 0);
  ASSERT_EQ(keptFont(state.path()), font);
}

TEST(Chargen, WithoutArgumentShowsTheUsageAndLeavesTheFont) {
  const TempDir state;
  keepFont(state, invertedBuiltinFont());
  const ProgramResult result = run("chargen", {}, state.path());
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out, usageText);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(keptFont(state.path()), invertedBuiltinFont());
}

struct UnopenableCase {
  const char* name;
  std::string (*fileName)(const TempDir& files);
};
void PrintTo(const UnopenableCase& c, std::ostream* out) { *out << c.name; }

class UnopenableFontFile : public testing::TestWithParam<UnopenableCase> {};

TEST_P(UnopenableFontFile, IsReportedWithExitCode1AndLeavesTheFont) {
  const TempDir state, files;
  writeFile(files.file("font.raw"), builtinFont());
  keepFont(state, invertedBuiltinFont());
  const ProgramResult result = run("chargen", {GetParam().fileName(files)}, state.path());
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, notLoadedText);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(keptFont(state.path()), invertedBuiltinFont());
}

INSTANTIATE_TEST_SUITE_P(
    , UnopenableFontFile,
    testing::Values(
        UnopenableCase{"MissingFile", [](const TempDir& f) { return f.file("missing.raw"); }},
        UnopenableCase{"MissingDirectory",
                       [](const TempDir& f) { return f.file("missing/font.raw"); }},
        UnopenableCase{"PathThroughAFile",
                       [](const TempDir& f) { return f.file("font.raw/font.raw"); }},
        UnopenableCase{"EmptyName", [](const TempDir&) { return std::string(); }},
        UnopenableCase{"Directory", [](const TempDir& f) { return f.path(); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Chargen, FileTheUserMayNotReadIsReportedWithExitCode1) {
  std::vector<std::string> unprivileged;
  if (geteuid() == 0) {
    if (!std::filesystem::exists("/usr/bin/setpriv")) GTEST_SKIP() << "root needs setpriv to drop";
    unprivileged = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
  }
  const TempDir state, files;
  // Only the file's own permission may stand in the way.
  chmod(files.path().c_str(), 0755);
  chmod(state.path().c_str(), 0777);
  writeFile(files.file("readable.raw"), invertedBuiltinFont());
  writeFile(files.file("unreadable.raw"), invertedBuiltinFont());
  chmod(files.file("readable.raw").c_str(), 0644);
  // No permission at all: not even its owner may read it, as it is when no root runs this.
  chmod(files.file("unreadable.raw").c_str(), 0);

  const ProgramResult refused =
      run("chargen", {files.file("unreadable.raw")}, state.path(), {}, unprivileged);
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.out, notLoadedText);
  EXPECT_EQ(keptFont(state.path()), builtinFont());

  const ProgramResult allowed =
      run("chargen", {files.file("readable.raw")}, state.path(), {}, unprivileged);
  EXPECT_EQ(allowed.exitCode, 0) << allowed.err;
  EXPECT_EQ(keptFont(state.path()), invertedBuiltinFont());
}

TEST(Chargen, OnlyTheFirstArgumentIsTheFontFile) {
  const TempDir state, files;
  writeFile(files.file("font.raw"), invertedBuiltinFont());

  const ProgramResult secondIgnored =
      run("chargen", {files.file("font.raw"), files.file("missing.raw")}, state.path());
  EXPECT_EQ(secondIgnored.exitCode, 0);
  EXPECT_EQ(secondIgnored.out, "");
  EXPECT_EQ(keptFont(state.path()), invertedBuiltinFont());

  const ProgramResult firstMissing =
      run("chargen", {files.file("missing.raw"), files.file("font.raw")}, state.path());
  EXPECT_EQ(firstMissing.exitCode, 1);
  EXPECT_EQ(firstMissing.out, notLoadedText);
}

struct SizeCase {
  const char* name;
  std::size_t fileBytes;
};
void PrintTo(const SizeCase& c, std::ostream* out) { *out << c.name; }

class FontFileSize : public testing::TestWithParam<SizeCase> {};

// Every byte the file does not cover is 255; bytes after the first 4096 are not used.
TEST_P(FontFileSize, FillsTheGlyphsFromTheFileAndTheRestWith255) {
  const auto font = debianConsoleFont("Lat15-VGA16");
  if (!font) GTEST_SKIP() << noDebianFonts;
  const std::string tail(GetParam().fileBytes > fontBytes ? GetParam().fileBytes - fontBytes : 0,
                         '\xAA');
  const std::string file = (*font + tail).substr(0, GetParam().fileBytes);
  std::string expected = *font;
  for (std::size_t i = file.size(); i < fontBytes; ++i) expected[i] = '\xFF';

  const TempDir state, files;
  writeFile(files.file("font.raw"), file);
  const Load load = loadFontFile(files.file("font.raw"), state.path());
  EXPECT_EQ(load.result.exitCode, 0);
  EXPECT_EQ(load.result.out, "");
  EXPECT_EQ(load.result.err, "");
  EXPECT_EQ(load.finalFont, expected);
  EXPECT_EQ(keptFont(state.path()), expected);
}

INSTANTIATE_TEST_SUITE_P(, FontFileSize,
                         testing::Values(SizeCase{"Exact", 4096}, SizeCase{"OneShort", 4095},
                                         SizeCase{"Empty", 0}, SizeCase{"Longer", 5000}),
                         [](const auto& info) { return std::string(info.param.name); });

// A pipe whose writer stays open: a read after the 4096th byte would wait for ever.
TEST(Chargen, NothingAfterTheFirst4096BytesIsRead) {
  const TempDir state, files;
  const std::string fifo = files.file("font.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int writer = open(fifo.c_str(), O_RDWR);  // does not wait for a reader
  ASSERT_GE(writer, 0);
  const std::string font = invertedBuiltinFont();
  ASSERT_EQ(write(writer, font.data(), font.size()), static_cast<ssize_t>(font.size()));

  const TempDir capture;
  ProgramRun chargen{.program = "chargen", .args = {fifo}};
  chargen.env = {{"XDG_STATE_HOME", state.path()}, {"MODE13_CAPTURE", capture.path()}};
  chargen.timeoutSeconds = 20;
  const ProgramResult result = runProgram(chargen);
  close(writer);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(readFile(capture.file("final-font.bin")), font);
}

TEST(Chargen, LineEndAndEndOfFileCharactersAreGlyphData) {
  const std::string pattern = "\x1A\r\n\n\r\x1A\r\r\n\x1A\x1A\n";
  std::string font;
  while (font.size() < fontBytes) font += pattern;
  font.resize(fontBytes);
  const TempDir state, files;
  writeFile(files.file("font.raw"), font);
  EXPECT_EQ(loadFontFile(files.file("font.raw"), state.path()).finalFont, font);
}

TEST(Chargen, ReadErrorCountsAsTheEndOfTheFile) {
  // Reading a process's memory at address 0 fails at once.
  const TempDir state;
  const Load load = loadFontFile("/proc/self/mem", state.path());
  EXPECT_EQ(load.result.exitCode, 0);
  EXPECT_EQ(load.finalFont, std::string(fontBytes, '\xFF'));
}

// shipfly shows its dialogue in text mode without a mode set before it.
TEST(Chargen, NextProgramShowsItsTextInTheLoadedFont) {
  const auto font = debianConsoleFont("Lat15-Terminus16");
  if (!font) GTEST_SKIP() << noDebianFonts;
  if (!std::filesystem::exists(mode13::test::programPath("shipfly")))
    GTEST_SKIP() << "shipfly is not built";
  const TempDir state, files, capture;
  writeFile(files.file("font.raw"), *font);
  ASSERT_EQ(run("chargen", {files.file("font.raw")}, state.path()).exitCode, 0);
  EXPECT_EQ(keptFont(state.path()), *font);

  // With no answer to its question, shipfly is stopped at the dialogue.
  const ProgramResult shipfly =
      run("shipfly", {}, state.path(), {{"MODE13_CAPTURE", capture.path()}});
  ASSERT_EQ(shipfly.exitCode, 124) << shipfly.err;
  EXPECT_EQ(readFile(capture.file("final-font.bin")), *font);
}

TEST(Chargen, NextProgramsModeSetBringsBackTheBuiltInFont) {
  const TempDir state, capture;
  keepFont(state, invertedBuiltinFont());
  const ProgramResult springlit =
      run("springlit", {}, state.path(),
          {{"MODE13_KEYS", "@1{Esc down}"}, {"MODE13_CAPTURE", capture.path()}});
  ASSERT_EQ(springlit.exitCode, 0) << springlit.err;
  EXPECT_EQ(readFile(capture.file("final-font.bin")), builtinFont());
  EXPECT_EQ(keptFont(state.path()), builtinFont());
}

}  // namespace
