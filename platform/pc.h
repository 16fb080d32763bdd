#pragma once

// The PC services the programs use: the video BIOS, the VGA colour registers, the
// keyboard controller and BIOS key buffer, the DOS clock, the console and the
// conventional-memory heap of one emulated machine. A program sees nothing else of
// Linux but its standard streams and files.
//
// Every call that touches the screen or the keyboard also lets the host show the screen
// and feed the keyboard, so a program never waits for the host.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/pc/dos_time.h"
#include "platform/pc/frame_buffer.h"

namespace pc {

constexpr int textMode = 0x03;
constexpr int graphicsMode = 0x13;

// Video BIOS mode set. 0x13: 320x200 in 256 colours, cleared to 0, default palette.
// 0x03: 80x25 colour text, cleared, cursor home. Both reload the built-in font.
void setVideoMode(int mode);

// Mode 0x13's visible screen: 64000 bytes; a byte written shows at once.
std::uint8_t* videoMemory();

// Copies all 64000 bytes of a frame to video memory. A shown frame.
void presentFrame(const std::uint8_t* frame);

// One DAC colour register, components 0 to 63. Consecutive indices are sent as one run:
// the start index once to port 0x3C8, then red, green, blue of each entry to 0x3C9.
void setPaletteEntry(int index, int red, int green, int blue);

// The byte at port 0x60: the last scan code (press: the code; release: code + 0x80).
std::uint8_t readScanCode();

// True when the BIOS key buffer holds a key or readKey() holds back a second code.
bool keyPressed();

// Waits for a key and takes one character code; a key without one gives 0, then its
// scan code on the next call.
std::uint8_t readKey();

// Lets about n milliseconds pass. A shown frame.
void delayMs(int n);

// DOS time of day; advances with the BIOS clock tick, about 18.2 times a second.
DosTime timeOfDay();

// The video BIOS's user-font load into character-generator block `block`.
void loadTextFont(const std::uint8_t* glyphs, int bytesPerGlyph, int count, int first,
                  int block);

// The mode the adapter is in: textMode at the start of every program.
int currentVideoMode();

// Console: code-page-437 text at the text screen's cursor; a line end scrolls at the
// bottom.
void writeConsole(std::string_view cp437);
void writeConsoleLine(std::string_view cp437);
// One line typed at the cursor with echo and DOS editing (Backspace, Escape clears the
// line, at most maxLength characters, Enter ends it and moves to the next line).
std::string readConsoleLine(int maxLength);

// Ctrl-Break. While ignored, the break key has no effect at all. Otherwise a break puts
// the key 0 (scan 0, character 0) in the buffer, as the BIOS does, and is reported once
// by takeBreak().
void setBreakIgnored(bool ignored);
bool takeBreak();
// Empties the BIOS key buffer (and a held-back second code).
void flushKeyBuffer();

// Conventional memory: nullptr when the heap cannot supply the block.
void* allocateConventional(std::size_t bytes);
void releaseConventional(void* block);

}  // namespace pc
