#pragma once

#include <cstdint>

// The steps both renderers' frame loops share around the engine's stages.

// The counts of the spring mesh and the drawing window, as both renderers set them at
// start: 2048 vertices, 4032 triangles, columns 10 to 310 and rows 10 to 190.
void setMeshCountsAndClipWindow();

// Writes count into digits as the floating-point unit's 80-bit packed decimal: bytes 0
// to 8 hold 18 digits, two per byte, units in the low nibble of byte 0; byte 9 is the
// sign byte, 0.
void storePackedDecimal(std::uint32_t count, std::uint8_t digits[10]);

// Frame-rate capture with the clock's seconds (0 to 59): when they changed, stores the
// frames counted in the last second as packed decimal and restarts the count. Then
// counts this frame.
void countFrame(int clockSeconds);

// The depth every frame starts from: no triangle is that far.
constexpr std::int32_t clearedDepth = 0x7FFFFFFF;

// The two clears, in 32-bit units: every depth to clearedDepth, every pixel to 0.
void clearDepthBuffer();
void clearFrameBuffer();
