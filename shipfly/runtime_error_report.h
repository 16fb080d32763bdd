#pragma once

#include <string_view>

// Writes "Runtime error NNN at <place>." as one line to standard output and ends the
// program with exit code NNN. Nothing is restored first: the display stays as it is.
// A place names the routine and the call that failed, as in "drawBitmapSprite:open".
[[noreturn]] void stopWithRuntimeError(int errorNumber, std::string_view place);
