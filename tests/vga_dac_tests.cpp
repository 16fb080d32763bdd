#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/pc/vga_dac.h"
#include "platform/pc/vga_default_palette.h"

namespace pc {

void PrintTo(const Rgb6& colour, std::ostream* out) {
  *out << "(" << int(colour.red) << ", " << int(colour.green) << ", " << int(colour.blue) << ")";
}

namespace {

TEST(VgaDefaultPalette, EntriesAcrossEveryBlock) {
  struct Case {
    int index;
    Rgb6 colour;
  };
  const Case cases[] = {
      {0, {0, 0, 0}},      {1, {0, 0, 42}},     {6, {42, 21, 0}},    {9, {21, 21, 63}},
      {15, {63, 63, 63}},  {16, {0, 0, 0}},     {23, {24, 24, 24}},  {31, {63, 63, 63}},
      {32, {0, 0, 63}},    {40, {63, 0, 0}},    {44, {63, 63, 0}},   {48, {0, 63, 0}},
      {55, {0, 16, 63}},   {56, {31, 31, 63}},  {64, {63, 31, 31}},  {67, {63, 55, 31}},
      {80, {45, 45, 63}},  {103, {45, 49, 63}}, {104, {0, 0, 28}},   {112, {28, 0, 0}},
      {128, {14, 14, 28}}, {152, {20, 20, 28}}, {176, {0, 0, 16}},   {184, {16, 0, 0}},
      {200, {8, 8, 16}},   {224, {11, 11, 16}}, {247, {11, 12, 16}}, {248, {0, 0, 0}},
      {255, {0, 0, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(vgaDefaultPalette()[c.index], c.colour) << c.index;
}

TEST(VgaDefaultPalette, FirstTheSixteenTextColoursThenSixteenGreysAndLastEightBlack) {
  // Bit 0 is blue, bit 1 green and bit 2 red, each at 42; bit 3 adds 21 to all three.
  // Colour 6 is brown: its green is halved.
  for (int i = 0; i < 16; ++i) {
    const int bright = i & 8 ? 21 : 0;
    const auto level = [&](int bit) {
      return static_cast<std::uint8_t>((i >> bit & 1) * 42 + bright);
    };
    Rgb6 expected{level(2), level(1), level(0)};
    if (i == 6) expected.green = 21;
    EXPECT_EQ(vgaDefaultPalette()[i], expected) << i;
  }
  // Greys from black to white, each lighter than the one before.
  EXPECT_EQ(vgaDefaultPalette()[16], (Rgb6{0, 0, 0}));
  EXPECT_EQ(vgaDefaultPalette()[31], (Rgb6{63, 63, 63}));
  for (int i = 16; i < 32; ++i) {
    const Rgb6 grey = vgaDefaultPalette()[i];
    EXPECT_TRUE(grey.red == grey.green && grey.green == grey.blue) << i;
  }
  for (int i = 17; i < 32; ++i)
    EXPECT_GT(vgaDefaultPalette()[i].red, vgaDefaultPalette()[i - 1].red) << i;
  for (int i = 248; i < 256; ++i) EXPECT_EQ(vgaDefaultPalette()[i], (Rgb6{0, 0, 0})) << i;
}

// Entries 32 to 247: nine rings of 24 hues round the colour circle, at three intensities,
// each at three saturations.
TEST(VgaDefaultPalette, NineRingsRoundTheColourCircle) {
  const std::uint8_t tops[] = {63, 28, 16};  // high, medium and low intensity
  for (int ring = 0; ring < 9; ++ring) {
    SCOPED_TRACE("ring " + std::to_string(ring));
    const Rgb6* hues = &vgaDefaultPalette()[32 + 24 * ring];
    const std::uint8_t top = tops[ring / 3];
    // Pure blue first: red and green at the ring's floor, which rises from ring to ring
    // within an intensity, from 0 for the full saturation.
    const std::uint8_t low = hues[0].red;
    if (ring % 3 == 0) {
      EXPECT_EQ(low, 0);
    } else {
      EXPECT_GT(low, vgaDefaultPalette()[32 + 24 * (ring - 1)].red);
    }
    EXPECT_LT(low, top);
    // Four hues apart: blue, magenta, red, yellow, green, cyan.
    const Rgb6 corners[] = {{low, low, top}, {top, low, top}, {top, low, low},
                            {top, top, low}, {low, top, low}, {low, top, top}};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(hues[4 * k], corners[k]) << "hue " << 4 * k;
    // In between, one component at a time moves on from one corner towards the next.
    for (int hue = 0; hue < 24; ++hue) {
      const Rgb6 &from = hues[hue], &to = hues[(hue + 1) % 24];
      const Rgb6 &corner = corners[hue / 4], &nextCorner = corners[(hue / 4 + 1) % 6];
      int moved = 0;
      for (const auto component : {&Rgb6::red, &Rgb6::green, &Rgb6::blue}) {
        const int step = to.*component - from.*component;
        const int way = nextCorner.*component - corner.*component;
        if (step != 0) ++moved;
        EXPECT_TRUE(step == 0 || (way != 0 && (step > 0) == (way > 0))) << "hue " << hue;
      }
      EXPECT_EQ(moved, 1) << "hue " << hue;
    }
  }
}

TEST(VgaDac, ARunSetsConsecutiveEntriesFromOneIndex) {
  VgaDac dac;
  dac.writeIndex(10);
  for (int value : {1, 2, 3, 4, 5, 6, 70}) dac.writeData(static_cast<std::uint8_t>(value));
  EXPECT_EQ(dac.palette()[10], (Rgb6{1, 2, 3}));
  EXPECT_EQ(dac.palette()[11], (Rgb6{4, 5, 6}));
  // The third entry's red is pending; only six bits are kept.
  EXPECT_EQ(dac.palette()[12], vgaDefaultPalette()[12]);
  EXPECT_EQ(dac.writeIndex(), 12);
  dac.writeData(0);
  dac.writeData(0);
  EXPECT_EQ(dac.palette()[12], (Rgb6{70 & 63, 0, 0}));
}

TEST(VgaDac, EntriesNeverWrittenKeepTheDefaultAndTheIndexWraps) {
  VgaDac dac;
  dac.writeIndex(255);
  for (int i = 0; i < 6; ++i) dac.writeData(9);
  EXPECT_EQ(dac.palette()[255], (Rgb6{9, 9, 9}));
  EXPECT_EQ(dac.palette()[0], (Rgb6{9, 9, 9}));
  EXPECT_EQ(dac.palette()[1], vgaDefaultPalette()[1]);
  dac.reset();
  EXPECT_EQ(dac.palette(), vgaDefaultPalette());
}

TEST(VgaDac, ANewIndexDropsAHalfWrittenEntry) {
  VgaDac dac;
  dac.writeIndex(3);
  dac.writeData(1);
  dac.writeIndex(4);
  dac.writeData(7);
  dac.writeData(8);
  dac.writeData(9);
  EXPECT_EQ(dac.palette()[3], vgaDefaultPalette()[3]);
  EXPECT_EQ(dac.palette()[4], (Rgb6{7, 8, 9}));
}

}  // namespace
}  // namespace pc
