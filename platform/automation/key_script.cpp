/*
 * Turns the script text into a flat list of keyboard events in one pass. The loop looks at the
 * character at at_ and picks the method for a named key, a hold or a plain character; each branch
 * moves at_ past what it took or throws. start_ keeps the beginning of the current item, so a
 * failure found after at_ has moved still names the right character.
 */
#include "platform/automation/key_script.h"

#include <charconv>
#include <string>

#include "platform/pc/cp437.h"

namespace pc {
namespace {

class Parser {
 public:
  explicit Parser(std::string_view script) : script_(script) {}

  std::vector<KeyScriptEvent> parse() {
    while (at_ < script_.size()) {
      start_ = at_;
      const char c = script_[at_];
      // Tested before the named key, or {{ would be read as a name beginning with a brace.
      if (c == '{' && next() == '{') {
        at_ += 2;
        typeCharacter(U'{');
      } else if (c == '{') {
        namedKeyEvent();
      } else if (c == '@' && isDigit(next())) {
        // An @ with no digit after it falls through and is typed as itself.
        hold();
      } else {
        typeCharacter(decodeUtf8());
      }
    }
    return std::move(events_);
  }

 private:
  static bool isDigit(char c) { return c >= '0' && c <= '9'; }
  char next() const { return at_ + 1 < script_.size() ? script_[at_ + 1] : '\0'; }

  // At the character where the failing item starts, counted in characters: all before
  // it is valid UTF-8, so every byte but a continuation byte starts one.
  [[noreturn]] void fail(const std::string& what) const {
    // For é{Foo} start_ is 2 and only the first byte of é counts, which gives character 2.
    std::size_t characters = 1;
    for (std::size_t i = 0; i < start_; ++i)
      if ((static_cast<unsigned char>(script_[i]) & 0xC0) != 0x80) ++characters;
    throw KeyScriptError("MODE13_KEYS: " + what + " at character " + std::to_string(characters));
  }

  void namedKeyEvent() {
    const auto close = script_.find('}', at_);
    if (close == std::string_view::npos) fail("'{' without '}'");
    std::string_view body = script_.substr(at_ + 1, close - at_ - 1);
    bool down = true, up = true;
    if (body.ends_with(" down")) {
      body.remove_suffix(5);
      up = false;
    } else if (body.ends_with(" up")) {
      body.remove_suffix(3);
      down = false;
    }
    if (body == "Break") {
      // Break becomes a single event with no separate press and release, so a half of it is
      // refused.
      if (!down || !up) fail("{Break} has no down or up");
      events_.push_back(BreakPress{});
    } else if (const auto key = namedKey(body)) {
      if (down) events_.push_back(KeyPress{*key});
      if (up) events_.push_back(KeyRelease{key->scan});
    } else {
      fail("unknown key name '" + std::string(body) + "'");
    }
    at_ = close + 1;
  }

  void hold() {
    std::uint64_t frame = 0;
    const char* first = script_.data() + at_ + 1;
    const char* last = script_.data() + script_.size();
    // parse() has seen a digit, so a number beyond 64 bits is the only error left. Reading stops
    // at the first non-digit: @12a holds until frame 12, then types a.
    const auto [end, error] = std::from_chars(first, last, frame);
    if (error != std::errc()) fail("frame number out of range");
    events_.push_back(HoldUntilFrame{frame});
    at_ = static_cast<std::size_t>(end - script_.data());
  }

  char32_t decodeUtf8() {
    const auto lead = static_cast<unsigned char>(script_[at_]);
    const int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3
                                     : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || at_ + length > script_.size()) fail("invalid UTF-8");
    // The mask leaves the lead byte's payload: 0x1F for two bytes, 0x0F for three, 0x07 for four.
    // C3 A9 gives 3, then 3 << 6 | 0x29 = 0xE9.
    char32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
      const auto byte = static_cast<unsigned char>(script_[at_ + i]);
      if ((byte & 0xC0) != 0x80) fail("invalid UTF-8");
      code = code << 6 | (byte & 0x3F);
    }
    // The shortest form only, and only Unicode scalar values.
    static constexpr char32_t leastOfLength[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < leastOfLength[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
      fail("invalid UTF-8");
    at_ += length;
    return code;
  }

  void typeCharacter(char32_t code) {
    if (code >= 0x20 && code < 0x7F) {
      const auto key = usLayoutKey(static_cast<char>(code));
      events_.push_back(KeyPress{*key});
      events_.push_back(KeyRelease{key->scan});
      return;
    }
    // Control characters and 0x7F come out empty and are refused, so a line break in the script is
    // an error.
    const auto character = code >= 0x80 ? unicodeToCp437(code) : std::nullopt;
    if (!character) fail("character U+" + hex(code) + " cannot be typed (use {Name} for keys)");
    events_.push_back(KeyTyped{*character});
  }

  static std::string hex(char32_t code) {
    char text[16];
    const auto end = std::to_chars(text, text + sizeof text, static_cast<std::uint32_t>(code), 16).ptr;
    std::string digits(text, end);
    return std::string(digits.size() < 4 ? 4 - digits.size() : 0, '0') + digits;
  }

  std::string_view script_;
  std::size_t at_ = 0;
  std::size_t start_ = 0;  // of the item being parsed
  std::vector<KeyScriptEvent> events_;
};

}  // namespace

std::vector<KeyScriptEvent> parseKeyScript(std::string_view script) {
  return Parser(script).parse();
}

}  // namespace pc
