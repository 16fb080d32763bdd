// The program-facing PC services over the one machine of the process.

#include "platform/pc.h"

#include <cstring>

#include "platform/machine.h"
#include "platform/pc/bios_clock.h"

namespace pc {
namespace {
Machine& machine() { return Machine::instance(); }
}  // namespace

void setVideoMode(int mode) {
  machine().adapter().setMode(mode);
  // The mode set reloads the font, so the font is kept only after it.
  machine().fontChanged();
  machine().service();
}

std::uint8_t* videoMemory() { return machine().adapter().videoMemory(); }

void presentFrame(const std::uint8_t* frame) {
  // The copy comes first because the capture and the recording read the adapter inside
  // framePresented. The frame must not overlap video memory, as memcpy requires.
  std::memcpy(machine().adapter().videoMemory(), frame, frameBytes);
  machine().framePresented();
}

void setPaletteEntry(int index, int red, int green, int blue) {
  VgaDac& dac = machine().adapter().dac();
  const auto start = static_cast<std::uint8_t>(index);
  // The DAC moves to the next entry after three data bytes. Setting entry 16 and then 17 finds the
  // index already at 17, so the second call sends only its colours.
  if (dac.writeIndex() != start) dac.writeIndex(start);
  dac.writeData(static_cast<std::uint8_t>(red));
  dac.writeData(static_cast<std::uint8_t>(green));
  dac.writeData(static_cast<std::uint8_t>(blue));
}

std::uint8_t readScanCode() {
  machine().service();
  return machine().keyboard().port();
}

bool keyPressed() {
  machine().service();
  return machine().keyboard().keyPressed();
}

std::uint8_t readKey() {
  machine().waitForKey();
  // waitForKey returns only once keyPressed() is true, which the unchecked dereference relies on.
  return *machine().keyboard().readCharacter();
}

void delayMs(int n) { machine().delay(n); }

// The time goes through whole ticks, so it moves in steps of about 55 ms.
DosTime timeOfDay() { return dosTimeOfTicks(ticksAtMs(machine().clockMs())); }

void loadTextFont(const std::uint8_t* glyphs, int bytesPerGlyph, int count, int first,
                  int block) {
  FontMemory& font = machine().adapter().font();
  font.loadGlyphs(glyphs, bytesPerGlyph, count, first, block);
  machine().fontChanged();
  if ((block & (FontMemory::blockCount - 1)) == 0) machine().textFontLoaded();
}

int currentVideoMode() { return machine().adapter().mode(); }

void writeConsole(std::string_view cp437) {
  machine().writeConsole(cp437);
  // Writing services the host, which may bring in a break, so the check follows the text.
  machine().checkBreak();
}

void writeConsoleLine(std::string_view cp437) {
  machine().writeConsole(cp437);
  // The break check waits for the line end, so a "^C" starts on the next line.
  machine().writeConsole("\r\n");
  machine().checkBreak();
}

void setBreakIgnored(bool ignored) { machine().setBreakIgnored(ignored); }

void flushKeyBuffer() { machine().keyboard().flush(); }

void* allocateConventional(std::size_t bytes) { return machine().memory().allocate(bytes); }

void releaseConventional(void* block) { machine().memory().release(block); }

}  // namespace pc
