#pragma once

// What the web host asks of the page it runs in: functions written in JavaScript
// (page_link.js), linked into each program's module, that pass pictures to the page and
// take its input. The page's side of each is a method of the object the page gives the
// module as `mode13Page`.

#include <cstdint>

namespace pc {

enum class PageInputKind : std::int32_t { none, keyDown, keyUp, screenshot, toggleRecording };

// One input event of the page, as mode13_next_input fills it in.
struct PageInput {
  PageInputKind kind;
  std::int32_t character;  // the character typed (a KeyboardEvent.key of one), or 0
  std::int32_t ctrl, alt, repeat;
  char code[32];  // KeyboardEvent.code, the key's place on the keyboard
};

}  // namespace pc

extern "C" {

// Shows width * height palette indices through 256 RGB entries of 8 bits; `framesShown`
// counts the frames the program has shown so far.
void mode13_show(const std::uint8_t* pixels, int width, int height, const std::uint8_t* palette,
                 double framesShown);

// The program is ending on a text screen, which the page keeps up until a key.
void mode13_ended_on_text();

// A file of the module's file system for the page to download as `<program>-<name>`,
// and remove.
void mode13_offer_file(const char* path, const char* name);

// Whether a recording is being made, for the page's record button.
void mode13_recording(bool recording);

// The oldest input event not yet taken: false when there is none.
bool mode13_next_input(pc::PageInput* input);

// Hands the browser its turn, and comes back after about `ms` milliseconds (0: as soon as
// the browser has had it), or sooner with `untilInput` when input arrives.
void mode13_pause(int ms, bool untilInput);

}  // extern "C"
