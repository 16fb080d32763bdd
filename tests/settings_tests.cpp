/*
 * Feeds readSettings from a map in place of the process environment and checks the Settings it
 * returns or the SettingsError it throws. Each test first replaces the whole map, then passes the
 * lookup function, so no variable of an earlier case or of the machine reaches the result. The
 * cases go from defaults through accepted values to refused ones, and end with the limits on both
 * sides.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/automation/settings.h"

namespace pc {
namespace {

std::map<std::string, std::string> variables;
const char* lookup(const char* name) {
  const auto found = variables.find(name);
  // An absent variable gives a null pointer, one set to "" a pointer to an empty string. The
  // pointer belongs to the map's string, so it holds only until variables is assigned again.
  return found == variables.end() ? nullptr : found->second.c_str();
}

TEST(Settings, DefaultsWithNothingSet) {
  variables = {};
  const Settings s = readSettings(lookup);
  EXPECT_EQ(s.display, DisplayChoice::automatic);
  // Noon, in milliseconds since midnight: 43200000.
  EXPECT_EQ(s.clockStartMs, 12 * 3600 * 1000);
  EXPECT_EQ(s.frameMs, 10);
  EXPECT_FALSE(s.captureDir);
  EXPECT_TRUE(s.captureFrames.all);
  EXPECT_EQ(s.memoryKb, 560u);
  EXPECT_EQ(s.maxFrames, 100000u);
  EXPECT_EQ(s.slowdown, 1);
  EXPECT_FALSE(s.framesPerSecond);
}

TEST(Settings, ReadsEveryVariable) {
  variables = {{"MODE13_DISPLAY", "none"},      {"MODE13_KEYS", "@3{Esc}"},
               {"MODE13_CLOCK", "23:59:58.50"}, {"MODE13_FRAME_MS", "0"},
               {"MODE13_CAPTURE", "out"},       {"MODE13_CAPTURE_FRAMES", "1,5,10-20"},
               {"MODE13_MEMORY_KB", "100"},     {"MODE13_MAX_FRAMES", "7"},
               {"MODE13_RECORD", "run.GIF"}};
  const Settings s = readSettings(lookup);
  EXPECT_EQ(s.display, DisplayChoice::none);
  EXPECT_EQ(s.keys, "@3{Esc}");
  // The digits after the point are hundredths of a second, so .50 adds 500 and the sum is
  // 86398500.
  EXPECT_EQ(s.clockStartMs, ((23 * 60 + 59) * 60 + 58) * 1000LL + 500);
  EXPECT_EQ(s.frameMs, 0);
  EXPECT_EQ(s.captureDir, "out");
  EXPECT_EQ(s.recordFile, "run.GIF");
  EXPECT_EQ(s.memoryKb, 100u);
  EXPECT_EQ(s.maxFrames, 7u);
  // 10 and 20 show that both ends of the range "10-20" belong to it; 9 and 21 below are the first
  // frames outside.
  for (std::uint64_t frame : {1, 5, 10, 15, 20}) EXPECT_TRUE(s.captureFrames.contains(frame));
  for (std::uint64_t frame : {2, 4, 9, 21}) EXPECT_FALSE(s.captureFrames.contains(frame));
}

TEST(Settings, TheSlowdownAndTheFrameRateRunFromOne) {
  for (const char* value : {"1", "10000"}) {
    variables = {{"MODE13_SLOWDOWN", value}};
    EXPECT_EQ(readSettings(lookup).slowdown, std::stoi(value));
    // The assignment also drops MODE13_SLOWDOWN, which may not be set together with MODE13_FPS.
    variables = {{"MODE13_FPS", value}};
    EXPECT_EQ(readSettings(lookup).framesPerSecond, std::stoi(value));
  }
}

TEST(Settings, BadValuesNameTheVariable) {
  // Several clock values have the right length but a sign, a blank or a swapped separator where a
  // digit or another separator belongs, so a lenient number parser would let them through.
  const std::pair<const char*, const char*> bad[] = {
      {"MODE13_DISPLAY", "x11"},         {"MODE13_CLOCK", "12:00"},
      {"MODE13_CLOCK", "24:00:00.00"},   {"MODE13_CLOCK", "12:00:00.00x"},
      {"MODE13_CLOCK", "12:00:00.-1"},   {"MODE13_CLOCK", "+1:+2:+3.+4"},
      {"MODE13_CLOCK", " 2:00:00.00"},   {"MODE13_CLOCK", "12:00:00.0 "},
      {"MODE13_CLOCK", "12.00:00:00"},
      {"MODE13_FRAME_MS", "-1"},         {"MODE13_FRAME_MS", "ten"},
      {"MODE13_CAPTURE_FRAMES", "0"},    {"MODE13_CAPTURE_FRAMES", "5-3"},
      {"MODE13_CAPTURE_FRAMES", "1,,2"}, {"MODE13_MEMORY_KB", "2000"},
      {"MODE13_MAX_FRAMES", ""},         {"MODE13_RECORD", "out"},
      {"MODE13_RECORD", "run.png"},      {"MODE13_SLOWDOWN", "0"},
      {"MODE13_SLOWDOWN", "10001"},      {"MODE13_SLOWDOWN", "2.5"},
      {"MODE13_SLOWDOWN", ""},           {"MODE13_FPS", "0"},
      {"MODE13_FPS", "10001"},           {"MODE13_FPS", "35fps"},
  };
  for (const auto& [name, value] : bad) {
    variables = {{name, value}};
    try {
      readSettings(lookup);
      // Reached only when nothing was thrown. ADD_FAILURE does not leave the loop, so the
      // remaining pairs are still tried.
      ADD_FAILURE() << name << "=" << value << " was accepted";
    } catch (const SettingsError& error) {
      EXPECT_NE(std::string(error.what()).find(name), std::string::npos) << error.what();
    }
  }
}

TEST(Settings, ASlowdownAndAFrameRateTogetherAreRefused) {
  // Each value is within its own bounds of 1 to 10000, so only the combination can be the reason
  // for the refusal.
  variables = {{"MODE13_SLOWDOWN", "10"}, {"MODE13_FPS", "35"}};
  try {
    readSettings(lookup);
    ADD_FAILURE() << "both were accepted";
  } catch (const SettingsError& error) {
    EXPECT_STREQ(error.what(), "MODE13_SLOWDOWN and MODE13_FPS both set: the one or the other");
  }
}

// The largest value of each bounded variable is taken; the next one is refused.
TEST(Settings, EachBoundIsTakenAndThePastOneRefused) {
  struct Bound {
    const char* name;
    const char* last;
    const char* past;
  };
  // For MODE13_MAX_FRAMES the last value is 2^64 - 1; the next no longer fits in 64 bits and has
  // to be refused, not wrapped round to 0.
  const Bound bounds[] = {
      {"MODE13_FRAME_MS", "60000", "60001"},
      {"MODE13_MEMORY_KB", "1024", "1025"},
      {"MODE13_CLOCK", "23:59:59.99", "23:60:00.00"},
      {"MODE13_MAX_FRAMES", "18446744073709551615", "18446744073709551616"},
      {"MODE13_SLOWDOWN", "10000", "10001"},
      {"MODE13_FPS", "10000", "10001"},
  };
  for (const auto& [name, last, past] : bounds) {
    variables = {{name, last}};
    EXPECT_NO_THROW(readSettings(lookup)) << name << "=" << last;
    variables = {{name, past}};
    EXPECT_THROW(readSettings(lookup), SettingsError) << name << "=" << past;
  }
  // The loop shows only that the largest values are accepted; this reads them back to show that
  // they arrive unchanged.
  variables = {{"MODE13_FRAME_MS", "60000"}, {"MODE13_MEMORY_KB", "1024"},
               {"MODE13_CLOCK", "23:59:59.99"}, {"MODE13_MAX_FRAMES", "18446744073709551615"}};
  const Settings s = readSettings(lookup);
  EXPECT_EQ(s.frameMs, 60000);
  EXPECT_EQ(s.memoryKb, 1024u);
  EXPECT_EQ(s.clockStartMs, 86399990);
  EXPECT_EQ(s.maxFrames, 18446744073709551615u);
}

}  // namespace
}  // namespace pc
