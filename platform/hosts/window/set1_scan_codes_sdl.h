/*
 * Maps an SDL physical key to its set-1 key, if any.
 */
#pragma once

#include <SDL.h>

#include <optional>

#include "platform/hosts/set1_key.h"

namespace pc {

std::optional<Set1Key> set1KeyOf(SDL_Scancode scancode);

}  // namespace pc
