#pragma once

#include <optional>
#include <string_view>

#include "platform/hosts/set1_key.h"

namespace pc {

// The PC key at the place of a browser's key, by its KeyboardEvent.code ("KeyA",
// "ArrowUp"): the place on the keyboard, whatever the layout types with it.
std::optional<Set1Key> set1KeyOf(std::string_view keyboardEventCode);

}  // namespace pc
