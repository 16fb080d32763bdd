#include "platform/hosts/web/page_keys.h"

#include <string_view>

#include "platform/hosts/web/set1_scan_codes_web.h"
#include "platform/pc/cp437.h"

namespace pc {
namespace {

bool isModifier(std::string_view code) {
  return code.starts_with("Control") || code.starts_with("Alt") || code.starts_with("Shift");
}

// Ctrl+C by the character the layout puts there, Ctrl+Break (the browser's Pause with Ctrl).
bool isBreak(const PageInput& input, std::string_view code) {
  return input.ctrl && (input.character == 'c' || input.character == 'C' || code == "Pause");
}

void keyDown(const PageInput& input, WindowKeyFeed& feed) {
  const std::string_view code = input.code;
  const auto key = set1KeyOf(code);
  if (isBreak(input, code)) {
    if (key) feed.press({key->scan, std::nullopt});
    feed.pressBreak();
    return;
  }
  // With Ctrl or Alt (but not both: AltGr on some systems) a key types nothing, as in the
  // window, where the layout gives no text for it.
  const bool typesText = input.character != 0 && input.ctrl == input.alt;
  const auto character = typesText ? unicodeToCp437(static_cast<char32_t>(input.character))
                                   : std::nullopt;
  if (!key) {
    if (character) feed.type(*character);
    return;
  }
  if (isModifier(code)) {
    if (!input.repeat) feed.press({key->scan, std::nullopt});
  } else if (!key->named.empty()) {
    feed.press(*namedKey(key->named));
  } else {
    feed.press({key->scan, character});
  }
}

}  // namespace

void feedPageKey(const PageInput& input, WindowKeyFeed& feed) {
  if (input.kind == PageInputKind::keyDown) keyDown(input, feed);
  if (input.kind == PageInputKind::keyUp)
    if (const auto key = set1KeyOf(input.code)) feed.release(key->scan);
}

}  // namespace pc
