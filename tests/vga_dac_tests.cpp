#include <gtest/gtest.h>

#include "platform/vga_dac.h"
#include "platform/vga_default_palette.h"

namespace pc {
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

TEST(VgaDefaultPalette, EveryHueBlockKeepsItsLevels) {
  // Within each block of 24 hues every component is one of the block's five levels, and
  // at least one component of every entry is at the block's top level.
  const int levels[9][5] = {{0, 16, 31, 47, 63},  {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
                            {0, 7, 14, 21, 28},   {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
                            {0, 4, 8, 12, 16},    {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};
  for (int block = 0; block < 9; ++block) {
    for (int hue = 0; hue < 24; ++hue) {
      const Rgb6 c = vgaDefaultPalette()[32 + 24 * block + hue];
      for (const int component : {c.red, c.green, c.blue}) {
        const int* l = levels[block];
        EXPECT_NE(std::find(l, l + 5, component), l + 5) << "entry " << 32 + 24 * block + hue;
      }
      EXPECT_EQ(std::max({c.red, c.green, c.blue}), levels[block][4]);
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
