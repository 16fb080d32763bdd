#include "platform/hosts/terminal/input_decoder.h"

#include <charconv>

#include "platform/pc/cp437.h"

namespace pc {
namespace {

constexpr char escape = 0x1B;
constexpr std::uint8_t ctrlC = 0x03;
constexpr std::uint8_t ctrlZ = 0x1A;

// The progressive protocol's modifier bits (the field holds 1 + bits) and event types.
constexpr int shiftBit = 1;
constexpr int ctrlBit = 4;
constexpr int releaseEvent = 3;

struct CodedKey {
  int code;
  const char* name;
};

// ESC [ n ~
constexpr CodedKey tildeKeys[] = {
    {1, "Home"}, {2, "Ins"},  {3, "Del"},  {4, "End"},  {5, "PgUp"}, {6, "PgDn"},
    {7, "Home"}, {8, "End"},  {11, "F1"},  {12, "F2"},  {13, "F3"},  {14, "F4"},
    {15, "F5"},  {17, "F6"},  {18, "F7"},  {19, "F8"},  {20, "F9"},  {21, "F10"},
    {23, "F11"}, {24, "F12"},
};

// ESC [ x and ESC O x
constexpr CodedKey letterKeys[] = {
    {'A', "Up"},   {'B', "Down"}, {'C', "Right"}, {'D', "Left"}, {'H', "Home"},
    {'F', "End"},  {'P', "F1"},   {'Q', "F2"},    {'R', "F3"},   {'S', "F4"},
};

// The protocol's codes of the modifier keys and the set-1 codes of those keys.
struct ModifierKey {
  int code;
  std::uint8_t scan;
};
constexpr ModifierKey modifierKeys[] = {
    {57441, 0x2A}, {57447, 0x36},  // shift
    {57442, 0x1D}, {57448, 0x1D},  // ctrl
    {57443, 0x38}, {57449, 0x38},  // alt
    {57358, 0x3A},                 // caps lock
};
constexpr int keypadEnterCode = 57414;

std::optional<PcKey> keyFromTable(const auto& table, int code) {
  for (const auto& entry : table)
    if (entry.code == code) return namedKey(entry.name);
  return std::nullopt;
}

TerminalKeyEvent pressOf(PcKey key, bool releaseReported = false) {
  return {TerminalKeyEvent::Kind::press, key, 0, releaseReported};
}

TerminalKeyEvent typedOf(std::uint8_t character) {
  return {TerminalKeyEvent::Kind::typed, {0, std::nullopt}, character};
}

// A reply's CSI starts with a private marker, which no key's sequence has.
bool isPrivateMarker(char c) { return c >= '<' && c <= '?'; }

bool isLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A control character is the key of its letter (or sign) held with Ctrl.
std::optional<PcKey> controlKey(std::uint8_t code) {
  auto sign = static_cast<char>(code + 0x40);
  if (isLetter(sign)) sign = static_cast<char>(sign | 0x20);
  auto key = usLayoutKey(sign);
  if (!key) return std::nullopt;
  return PcKey{key->scan, code};
}

// A byte below 0x80 other than Escape: printable, Enter, Tab, Backspace, Ctrl+letter.
void decodeAscii(std::uint8_t byte, std::vector<TerminalKeyEvent>& events) {
  std::optional<PcKey> key;
  if (byte == ctrlC) {
    events.push_back({TerminalKeyEvent::Kind::ctrlBreak});
    return;
  }
  if (byte == ctrlZ) {
    events.push_back({TerminalKeyEvent::Kind::suspend});
    return;
  }
  if (byte == '\r') key = namedKey("Enter");
  else if (byte == '\t') key = namedKey("Tab");
  else if (byte == 0x7F || byte == '\b') key = namedKey("Backspace");
  else if (byte >= 0x20) key = usLayoutKey(static_cast<char>(byte));
  else if (byte != 0) key = controlKey(byte);
  if (key) events.push_back(pressOf(*key));
}

// The length of the UTF-8 sequence a lead byte starts, 0 for a byte that starts none.
std::size_t utf8Length(std::uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

std::optional<char32_t> utf8CodePoint(std::string_view bytes) {
  const auto lead = static_cast<std::uint8_t>(bytes[0]);
  char32_t point = lead & (0x7F >> bytes.size());
  for (std::size_t i = 1; i < bytes.size(); ++i) {
    const auto next = static_cast<std::uint8_t>(bytes[i]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    point = (point << 6) | (next & 0x3F);
  }
  const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (point < smallest[bytes.size()] || point > 0x10FFFF) return std::nullopt;
  return point;
}

// A CSI sequence's parameters: fields split at ';', each split at ':'; an empty
// sub-field is absent.
using CsiFields = std::vector<std::vector<std::optional<int>>>;

CsiFields parseCsiFields(std::string_view parameters) {
  CsiFields fields(1);
  std::size_t start = 0;
  for (std::size_t i = 0; i <= parameters.size(); ++i) {
    if (i < parameters.size() && parameters[i] != ';' && parameters[i] != ':') continue;
    int value = 0;
    const auto part = parameters.substr(start, i - start);
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    fields.back().push_back(error == std::errc{} && end == part.data() + part.size()
                                ? std::optional<int>(value)
                                : std::nullopt);
    if (i < parameters.size() && parameters[i] == ';') fields.emplace_back();
    start = i + 1;
  }
  return fields;
}

int fieldOr(const CsiFields& fields, std::size_t field, std::size_t sub, int fallback) {
  if (field >= fields.size() || sub >= fields[field].size()) return fallback;
  return fields[field][sub].value_or(fallback);
}

std::optional<char32_t> reportedText(const CsiFields& fields) {
  const int point = fieldOr(fields, 2, 0, 0);
  if (point <= 0) return std::nullopt;
  return static_cast<char32_t>(point);
}

void pushKeyEvent(PcKey key, bool released, bool releaseReported,
                  std::vector<TerminalKeyEvent>& events) {
  if (released)
    events.push_back({TerminalKeyEvent::Kind::release, {key.scan, std::nullopt}});
  else
    events.push_back(pressOf(key, releaseReported));
}

// A key of the progressive protocol's CSI ... u form.
void decodeProtocolKey(const CsiFields& fields, bool releaseReported,
                       std::vector<TerminalKeyEvent>& events) {
  const int code = fieldOr(fields, 0, 0, 0);
  const int modifiers = fieldOr(fields, 1, 0, 1) - 1;
  const bool released = fieldOr(fields, 1, 1, 1) == releaseEvent;
  for (const auto& modifier : modifierKeys)
    if (modifier.code == code)
      return pushKeyEvent({modifier.scan, std::nullopt}, released, releaseReported, events);

  std::optional<PcKey> key;
  switch (code) {
    case 27: key = namedKey("Esc"); break;
    case 13: case keypadEnterCode: key = namedKey("Enter"); break;
    case 9: key = namedKey("Tab"); if (modifiers & shiftBit) key->character = 0; break;
    case 8: case 127: key = namedKey("Backspace"); break;
    default: break;
  }
  if (!key && code >= 0x20 && code < 0x7F) {
    key = usLayoutKey(static_cast<char>(code));
    if (key && (modifiers & ctrlBit) && isLetter(code)) {
      if ((code | 0x20) == 'c' && !released) {
        events.push_back({TerminalKeyEvent::Kind::ctrlBreak});
        return;
      }
      if ((code | 0x20) == 'z' && !released) {
        events.push_back({TerminalKeyEvent::Kind::suspend});
        return;
      }
      key->character = static_cast<std::uint8_t>(code & 0x1F);
    } else if (key) {
      const auto text = reportedText(fields);
      if (text) key->character = unicodeToCp437(*text);
      else if ((modifiers & shiftBit) && isLetter(code)) key->character = code & ~0x20;
    }
  }
  if (key) return pushKeyEvent(*key, released, releaseReported, events);
  // A character of another layout: typed, without a key of its own.
  if (code >= 0x80 && !released) {
    const auto character = unicodeToCp437(reportedText(fields).value_or(code));
    if (character) events.push_back(typedOf(*character));
  }
}

// Ctrl alone with F11 or F12 (CSI 23;5~ and CSI 24;5~, with the protocol's event type).
std::optional<TerminalKeyEvent::Kind> slowdownKey(const CsiFields& fields) {
  if (fieldOr(fields, 1, 0, 1) - 1 != ctrlBit) return std::nullopt;
  switch (fieldOr(fields, 0, 0, 0)) {
    case 23: return TerminalKeyEvent::Kind::slowDown;
    case 24: return TerminalKeyEvent::Kind::speedUp;
    default: return std::nullopt;
  }
}

void decodeCsi(std::string_view parameters, char final, bool protocolOn,
               std::vector<TerminalKeyEvent>& events) {
  if (!parameters.empty() && isPrivateMarker(parameters[0])) {
    // Private replies: the protocol's "CSI ? flags u" and the attributes' "CSI ? ... c".
    if (parameters[0] == '?' && final == 'u')
      events.push_back({TerminalKeyEvent::Kind::keyboardProtocolOffered});
    if (parameters[0] == '?' && final == 'c')
      events.push_back({TerminalKeyEvent::Kind::deviceAttributes});
    return;
  }
  const CsiFields fields = parseCsiFields(parameters);
  if (final == 'u') return decodeProtocolKey(fields, protocolOn, events);
  const bool released = fieldOr(fields, 1, 1, 1) == releaseEvent;
  if (final == '~' && slowdownKey(fields)) {
    if (!released) events.push_back({*slowdownKey(fields)});
    return;
  }
  std::optional<PcKey> key;
  if (final == '~') key = keyFromTable(tildeKeys, fieldOr(fields, 0, 0, 0));
  else if (final == 'Z') key = PcKey{0x0F, 0};  // Shift+Tab
  else key = keyFromTable(letterKeys, final);
  if (!key) return;
  pushKeyEvent(*key, released, protocolOn, events);
}

}  // namespace

std::vector<TerminalKeyEvent> TerminalInputDecoder::decode(std::string_view bytes,
                                                           std::int64_t nowMs) {
  // Only what was held back before this call can have waited long enough.
  const std::size_t heldBefore =
      nowMs - heldSinceMs_ >= holdMs() ? held_.size() : std::size_t{0};
  if (held_.empty()) heldSinceMs_ = nowMs;
  held_.append(bytes);
  std::vector<TerminalKeyEvent> events;
  std::size_t at = 0;
  while (at < held_.size()) {
    const std::size_t length = decodeOne(held_, at, at < heldBefore, events);
    if (length == 0) break;
    at += length;
  }
  held_.erase(0, at);
  if (at > 0) heldSinceMs_ = nowMs;
  return events;
}

std::optional<std::int64_t> TerminalInputDecoder::deadlineMs() const {
  if (held_.empty()) return std::nullopt;
  return heldSinceMs_ + holdMs();
}

int TerminalInputDecoder::holdMs() const {
  const bool reply = held_.size() > 2 && held_[0] == escape && held_[1] == '[' &&
                     isPrivateMarker(held_[2]);
  if (reply) return replyTimeoutMs;
  // A reply's start, cut off by the link before its marker.
  const bool replyStart = held_ == "\x1b" || held_ == "\x1b[";
  return replyStart && answerAwaited_ ? splitReplyTimeoutMs : escapeTimeoutMs;
}

std::size_t TerminalInputDecoder::decodeOne(std::string_view text, std::size_t at, bool expired,
                                            std::vector<TerminalKeyEvent>& events) const {
  const auto byte = static_cast<std::uint8_t>(text[at]);
  if (byte == escape) return decodeEscape(text, at, expired, events);
  if (byte < 0x80) {
    decodeAscii(byte, events);
    return 1;
  }
  const std::size_t length = utf8Length(byte);
  if (length == 0) return 1;  // not UTF-8: dropped
  if (at + length > text.size()) return expired ? 1 : 0;
  const auto point = utf8CodePoint(text.substr(at, length));
  if (!point) return 1;
  if (const auto character = unicodeToCp437(*point)) events.push_back(typedOf(*character));
  return length;
}

std::size_t TerminalInputDecoder::decodeEscape(std::string_view text, std::size_t at,
                                               bool expired,
                                               std::vector<TerminalKeyEvent>& events) const {
  const auto escapeKey = [&] {
    events.push_back(pressOf(*namedKey("Esc")));
    return std::size_t{1};
  };
  const auto unfinished = [&] { return expired ? escapeKey() : std::size_t{0}; };
  if (at + 1 >= text.size()) return unfinished();
  const char introducer = text[at + 1];
  if (introducer == 'O') {  // SS3: cursor keys in application mode, F1 to F4
    if (at + 2 >= text.size()) return unfinished();
    const char final = text[at + 2];
    if (const auto key = final == 'M' ? namedKey("Enter") : keyFromTable(letterKeys, final))
      events.push_back(pressOf(*key));
    return 3;
  }
  if (introducer != '[') return escapeKey();
  std::size_t end = at + 2;
  if (end < text.size() && text[end] == '[') {  // the Linux console's F1 to F5: ESC [ [ A
    if (end + 1 >= text.size()) return unfinished();
    const int index = text[end + 1] - 'A';
    const char* names[] = {"F1", "F2", "F3", "F4", "F5"};
    if (index >= 0 && index < 5) events.push_back(pressOf(*namedKey(names[index])));
    return end + 2 - at;
  }
  while (end < text.size() && text[end] >= 0x20 && text[end] <= 0x3F) ++end;
  if (end >= text.size() && end > at + 2 && isPrivateMarker(text[at + 2]))
    return expired ? end - at : 0;  // a reply cut off: dropped at last
  if (end >= text.size()) return unfinished();
  const char final = text[end];
  if (final < 0x40 || final > 0x7E) return end - at;  // broken off: dropped
  decodeCsi(text.substr(at + 2, end - at - 2), final, protocolOn_, events);
  return end + 1 - at;
}

}  // namespace pc
