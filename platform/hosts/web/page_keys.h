#pragma once

#include "platform/hosts/web/page_link.h"
#include "platform/hosts/window/key_feed.h"

namespace pc {

// A key event of the page on its way to the PC's keyboard: the key at its place on the
// keyboard (KeyboardEvent.code) with the character the layout typed (KeyboardEvent.key),
// as the window host does it; Ctrl+C and Ctrl+Break also press the break key.
void feedPageKey(const PageInput& input, WindowKeyFeed& feed);

}  // namespace pc
