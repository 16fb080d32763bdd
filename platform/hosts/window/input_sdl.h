#pragma once

#include <SDL.h>

#include <vector>

#include "platform/hosts/window/input.h"

namespace pc {

// One pump's events, in the order they came, as the window's input (appended to
// `inputs`). Each physical key gives its set-1 press and release codes; the character the
// layout types with it (SDL's text input, which follows its key down) goes with the key's
// scan code as its code-page-437 code; the keys with fixed BIOS codes get those. Ctrl+C
// and Ctrl+Break are the keyboard's break. Alt+Enter (fullscreen), Ctrl+F5 (screenshot),
// Ctrl+Alt+F5 or Ctrl+Shift+F5 (record), and Ctrl+F11 and Ctrl+F12 (slower and faster,
// again while held) belong to the window and never reach the PC.
void decodeWindowEvents(const std::vector<SDL_Event>& events, std::vector<WindowInput>& inputs);

}  // namespace pc
