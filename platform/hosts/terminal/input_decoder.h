#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/scan_codes.h"

namespace pc {

// One thing the terminal's input said, in the keyboard's terms.
struct TerminalKeyEvent {
  enum class Kind {
    press,    // key goes down (a terminal's auto-repeat presses again)
    release,  // key goes up; only the progressive keyboard protocol reports these
    typed,    // a character without a key of its own on a US layout: buffer only
    ctrlBreak,
    suspend,  // Ctrl-Z: the program is to stop as a shell's job
    slowDown,  // Ctrl+F11 (again while held): the emulated PC one step slower
    speedUp,   // Ctrl+F12: one step faster
    keyboardProtocolOffered,  // the terminal answered the protocol query
    deviceAttributes,         // the terminal's answer to the attributes query
  };
  Kind kind;
  PcKey key{0, std::nullopt};  // press, release
  std::uint8_t character = 0;  // typed
  // press: the terminal itself will report the release (the protocol is on).
  bool releaseReported = false;
  bool operator==(const TerminalKeyEvent& other) const {
    return kind == other.kind && key.scan == other.key.scan &&
           key.character == other.key.character && key.bufferScan == other.key.bufferScan &&
           character == other.character && releaseReported == other.releaseReported;
  }
};

// Turns the bytes a terminal sends into key events: plain and UTF-8 characters, control
// characters, the escape sequences of the cursor and function keys in their common
// forms, and the progressive keyboard protocol's key reports (CSI code;mods:event;text u)
// once it is on. Ctrl+F11 and Ctrl+F12 are the host's own keys, never the PC's. A lone
// Escape byte is a sequence's start until escapeTimeoutMs pass
// without the rest; then it is the Escape key. The terminal's replies (CSI followed by
// one of < = > ?) are never keys: one cut off is waited for replyTimeoutMs, then dropped.
// While a reply is awaited, an Escape alone or followed by '[' may be one cut off before
// its marker: it waits splitReplyTimeoutMs for the rest before it is the Escape key.
class TerminalInputDecoder {
 public:
  static constexpr int escapeTimeoutMs = 50;
  static constexpr int splitReplyTimeoutMs = 400;
  static constexpr int replyTimeoutMs = 1000;

  // Decodes what arrived at nowMs, together with what an earlier call held back as an
  // unfinished sequence. Call with no bytes to let a held-back Escape expire.
  std::vector<TerminalKeyEvent> decode(std::string_view bytes, std::int64_t nowMs);

  // When an unfinished sequence will be taken as it stands.
  std::optional<std::int64_t> deadlineMs() const;

  void setKeyboardProtocol(bool on) { protocolOn_ = on; }
  void setAnswerAwaited(bool awaited) { answerAwaited_ = awaited; }

 private:
  // Length of the sequence or character at `at`, 0 when it is not complete yet.
  std::size_t decodeOne(std::string_view text, std::size_t at, bool expired,
                        std::vector<TerminalKeyEvent>& events) const;
  std::size_t decodeEscape(std::string_view text, std::size_t at, bool expired,
                           std::vector<TerminalKeyEvent>& events) const;
  int holdMs() const;  // how long what is held back may wait for the rest

  std::string held_;
  std::int64_t heldSinceMs_ = 0;
  bool protocolOn_ = false;
  bool answerAwaited_ = false;
};

}  // namespace pc
