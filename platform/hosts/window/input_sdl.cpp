/*
 * Turns a batch of SDL events into the window's input, in the order they came. A key down is first
 * tried as one of the window's own keys, and looked up as a PC key only when it is none of them. A
 * key that types is joined with the text event right behind it, so the loop may use up two events
 * at once; other text goes in as characters without a key. Nothing is remembered from one batch to
 * the next.
 */
#include "platform/hosts/window/input_sdl.h"

#include <optional>

#include "platform/hosts/window/set1_scan_codes_sdl.h"
#include "platform/pc/cp437.h"

namespace pc {
namespace {

using Kind = WindowInput::Kind;

// The first code point of UTF-8 text, and where the next one starts.
char32_t decodeUtf8(const char*& text) {
  const auto lead = static_cast<unsigned char>(*text++);
  // The lead byte gives the number of bytes to follow, and the mask drops its length bits. For C3
  // A9, extra is 1, C3 & 1F is 3, and 3 << 6 | 29 gives E9, é.
  int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  char32_t code = extra ? lead & (0x3F >> extra) : lead;
  // Stops at the first byte that continues nothing, the closing zero included, so text cut short
  // is not read past its end.
  for (; extra > 0 && (*text & 0xC0) == 0x80; --extra) code = (code << 6) | (*text++ & 0x3F);
  return code;
}

class Decoder {
 public:
  explicit Decoder(std::vector<WindowInput>& inputs) : inputs_(inputs) {}

  void decode(const std::vector<SDL_Event>& events);

 private:
  void add(Kind kind, PcKey key = {0, std::nullopt}) { inputs_.push_back({kind, key}); }
  bool windowKey(const SDL_KeyboardEvent& key);
  void keyDown(const SDL_KeyboardEvent& key, const SDL_Event* next, bool& textTaken);
  void typeText(const char* text, std::optional<std::uint8_t> scan);

  std::vector<WindowInput>& inputs_;
};

void Decoder::decode(const std::vector<SDL_Event>& events) {
  for (std::size_t i = 0; i < events.size(); ++i) {
    const SDL_Event& event = events[i];
    switch (event.type) {
      case SDL_QUIT:
        add(Kind::close);
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) add(Kind::close);
        break;
      case SDL_KEYDOWN: {
        if (windowKey(event.key)) break;
        bool textTaken = false;
        keyDown(event.key, i + 1 < events.size() ? &events[i + 1] : nullptr, textTaken);
        // The text went in with its key; left in the loop, it would be typed a second time.
        if (textTaken) ++i;
        break;
      }
      case SDL_KEYUP:
        // The release of a window key goes in as well: the key feed drops it by its scan code.
        if (const auto key = set1KeyOf(event.key.keysym.scancode))
          add(Kind::release, {key->scan, std::nullopt});
        break;
      case SDL_TEXTINPUT:
        typeText(event.text.text, std::nullopt);
        break;
      default:
        break;
    }
  }
}

// (On most Linux desktops the system takes Ctrl+Alt+F5 to switch to a text console, hence
// Ctrl+Shift+F5 as well.)
bool Decoder::windowKey(const SDL_KeyboardEvent& key) {
  const auto mods = key.keysym.mod;
  const bool ctrl = mods & KMOD_CTRL, alt = mods & KMOD_ALT, shift = mods & KMOD_SHIFT;
  if (mods & KMOD_GUI) return false;
  const SDL_Scancode code = key.keysym.scancode;
  const bool enter = code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER;
  const bool fullscreen = enter && alt && !ctrl && !shift;
  const bool screenshot = code == SDL_SCANCODE_F5 && ctrl && !alt && !shift;
  // Exactly one of Alt and Shift: with both held, F5 is an ordinary key for the PC.
  const bool record = code == SDL_SCANCODE_F5 && ctrl && alt != shift;
  const bool ctrlOnly = ctrl && !alt && !shift;
  const bool slower = code == SDL_SCANCODE_F11 && ctrlOnly;
  const bool faster = code == SDL_SCANCODE_F12 && ctrlOnly;
  if (!fullscreen && !screenshot && !record && !slower && !faster) return false;
  // Added before the request and on repeats too, so that the feed drops the modifiers held back
  // for this key. The five keys that get here must have a set-1 code, since the result is used
  // unchecked.
  add(Kind::takeForWindow, {set1KeyOf(code)->scan, std::nullopt});
  if (slower || faster) {  // repeats step on
    add(slower ? Kind::slowDown : Kind::speedUp);
    return true;
  }
  // Still true, so that the repeats of a held key neither act again nor reach the PC.
  if (key.repeat) return true;
  add(fullscreen ? Kind::toggleFullscreen : record ? Kind::toggleRecording : Kind::screenshot);
  return true;
}

void Decoder::keyDown(const SDL_KeyboardEvent& key, const SDL_Event* next, bool& textTaken) {
  const SDL_Scancode code = key.keysym.scancode;
  const bool ctrl = key.keysym.mod & KMOD_CTRL;
  // C is matched by the layout's symbol, wherever the layout puts it, and Pause by its place on
  // the keyboard.
  if (ctrl && (key.keysym.sym == SDLK_c || code == SDL_SCANCODE_PAUSE)) {
    if (const auto pcKey = set1KeyOf(code)) add(Kind::press, {pcKey->scan, std::nullopt});
    add(Kind::pressBreak);
    return;
  }
  const auto pcKey = set1KeyOf(code);
  if (!pcKey) return;
  switch (code) {
    case SDL_SCANCODE_LCTRL: case SDL_SCANCODE_RCTRL:
    case SDL_SCANCODE_LALT: case SDL_SCANCODE_RALT:
    case SDL_SCANCODE_LSHIFT: case SDL_SCANCODE_RSHIFT:
      // Each repeat would queue one more held-back press in the feed.
      if (!key.repeat) add(Kind::pressModifier, {pcKey->scan, std::nullopt});
      return;
    default:
      break;
  }
  if (!pcKey->named.empty()) {
    add(Kind::press, *namedKey(pcKey->named));
    return;
  }
  // The character the layout types with this key follows as text input.
  if (next && next->type == SDL_TEXTINPUT) {
    textTaken = true;
    typeText(next->text.text, pcKey->scan);
    return;
  }
  add(Kind::press, {pcKey->scan, std::nullopt});
}

// Text input: the first character with the key that typed it, when there is one; the
// rest (an input method's composition) as characters without a key.
void Decoder::typeText(const char* text, std::optional<std::uint8_t> scan) {
  bool first = true;
  while (*text) {
    const auto character = unicodeToCp437(decodeUtf8(text));
    // The key's press goes in even when its character has no code in the page, so that its scan
    // code is not lost; a character with neither is dropped.
    if (first && scan) add(Kind::press, {*scan, character});
    else if (character) add(Kind::type, {0, character});
    first = false;
  }
  if (first && scan) add(Kind::press, {*scan, std::nullopt});
}

}  // namespace

void decodeWindowEvents(const std::vector<SDL_Event>& events, std::vector<WindowInput>& inputs) {
  Decoder(inputs).decode(events);
}

}  // namespace pc
