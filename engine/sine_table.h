#pragma once

// The engine's only source of sines and cosines: table angles count 1024ths of a turn.
// Entry a is the sine of angle a (0 to 1023), entry a + 256 its cosine; the last 256
// entries repeat the first quarter period so that a cosine needs no wrap.

constexpr int sineTableEntries = 1280;
constexpr int tableAngleMask = 1023;
constexpr int quarterTurn = 256;

extern float sineTable[sineTableEntries];

// Fills sineTable in the current rounding mode; called once at start, after the mode is set.
void buildSineTable();
