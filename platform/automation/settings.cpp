/*
 * Turns text variables into one Settings value. readSettings() fetches each variable through the
 * caller's lookup, leaves the default where it is unset, and hands text that must have a fixed
 * form to a parser, which checks the whole of it and throws SettingsError on a bad one. The first
 * error ends the reading, so a half-filled Settings is not returned.
 */
#include "platform/automation/settings.h"

#include <cctype>
#include <charconv>

namespace pc {
namespace {

std::optional<std::uint64_t> parseNumber(std::string_view text) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops quietly at the first non-digit, so the end is compared too: 12x is refused,
  // as are a sign and a leading space.
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

std::uint64_t number(const char* variable, const std::string& text, std::uint64_t max,
                     std::uint64_t min = 0) {
  const auto value = parseNumber(text);
  // The range is tested in 64 bits before callers narrow the result to int, so a huge value cannot
  // wrap into range.
  if (!value || *value < min || *value > max)
    throw SettingsError(std::string(variable) + " must be a whole number from " +
                        std::to_string(min) + " to " +
                        std::to_string(max) + ", got '" + text + "'");
  return *value;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

DisplayChoice parseDisplay(const std::string& text) {
  if (text == "window") return DisplayChoice::window;
  if (text == "terminal") return DisplayChoice::terminal;
  if (text == "none") return DisplayChoice::none;
  throw SettingsError("MODE13_DISPLAY must be window, terminal or none, got '" + text + "'");
}

std::string parseRecordFile(const std::string& text) {
  const auto dot = text.rfind('.');
  std::string suffix = dot == std::string::npos ? "" : text.substr(dot);
  // tolower is undefined for most negative values, which a plain char may hold, hence the cast.
  // Only the suffix is lowered; the name is returned as given.
  for (char& c : suffix) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (suffix != ".gif")
    throw SettingsError("MODE13_RECORD must name a .gif file, got '" + text + "'");
  return text;
}

}  // namespace

bool FrameSelection::contains(std::uint64_t frame) const {
  if (all) return true;
  for (const auto& [first, last] : ranges)
    if (frame >= first && frame <= last) return true;
  return false;
}

FrameSelection parseFrameSelection(const std::string& text) {
  FrameSelection selection;
  if (text == "all") return selection;
  // 1,5,10-20 becomes (1,1), (5,5), (10,20); ranges keep the order given and may overlap.
  selection.all = false;
  std::string_view rest = text;
  while (true) {
    const auto comma = rest.find(',');
    // Without a comma substr(0, npos) takes all that is left.
    const std::string_view item = rest.substr(0, comma);
    const auto dash = item.find('-');
    const auto first = parseNumber(item.substr(0, dash));
    const auto last = dash == std::string_view::npos ? first : parseNumber(item.substr(dash + 1));
    // An empty item, as after a trailing comma or in an empty text, has no number and is refused,
    // so a selection other than all has at least one range.
    if (!first || !last || *first == 0 || *last < *first)
      throw SettingsError("MODE13_CAPTURE_FRAMES must be all or a list like 1,5,10-20 of frames "
                          "from 1, got '" + text + "'");
    selection.ranges.emplace_back(*first, *last);
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return selection;
}

std::int64_t parseClock(const std::string& text) {
  // Exactly HH:MM:SS.hh: two digits a field, nothing before or after.
  const auto field = [&text](std::size_t at) -> std::optional<int> {
    if (at + 2 > text.size() || !isDigit(text[at]) || !isDigit(text[at + 1])) return std::nullopt;
    return (text[at] - '0') * 10 + (text[at + 1] - '0');
  };
  const auto h = field(0), m = field(3), s = field(6), hh = field(9);
  // The length is tested first, so the separators are indexed and the fields dereferenced only
  // when they exist.
  if (text.size() != 11 || text[2] != ':' || text[5] != ':' || text[8] != '.' || !h || !m || !s ||
      !hh || *h > 23 || *m > 59 || *s > 59)
    throw SettingsError("MODE13_CLOCK must be HH:MM:SS.hh (00:00:00.00 to 23:59:59.99), got '" +
                        text + "'");
  // 01:02:03.04 gives 3723 seconds, then 3723000 + 40 = 3723040 ms.
  return ((*h * 60 + *m) * 60 + *s) * 1000LL + *hh * 10LL;
}

Settings readSettings(const char* (*lookup)(const char*)) {
  Settings settings;
  const auto get = [lookup](const char* name) -> std::optional<std::string> {
    const char* value = lookup(name);
    if (!value) return std::nullopt;
    return std::string(value);
  };
  if (auto v = get("MODE13_DISPLAY")) settings.display = parseDisplay(*v);
  if (auto v = get("MODE13_KEYS")) settings.keys = *v;
  if (auto v = get("MODE13_CLOCK")) settings.clockStartMs = parseClock(*v);
  if (auto v = get("MODE13_FRAME_MS")) settings.frameMs = static_cast<int>(number("MODE13_FRAME_MS", *v, 60000));
  // Empty counts as unset here and for MODE13_RECORD; for a number it is an error.
  if (auto v = get("MODE13_CAPTURE"); v && !v->empty()) settings.captureDir = *v;
  if (auto v = get("MODE13_CAPTURE_FRAMES")) settings.captureFrames = parseFrameSelection(*v);
  if (auto v = get("MODE13_RECORD"); v && !v->empty()) settings.recordFile = parseRecordFile(*v);
  if (auto v = get("MODE13_MEMORY_KB")) settings.memoryKb = number("MODE13_MEMORY_KB", *v, 1024);
  if (auto v = get("MODE13_MAX_FRAMES")) settings.maxFrames = number("MODE13_MAX_FRAMES", *v, UINT64_MAX);
  if (auto v = get("MODE13_SLOWDOWN"))
    settings.slowdown = static_cast<int>(number("MODE13_SLOWDOWN", *v, slowestSlowdown, 1));
  if (auto v = get("MODE13_FPS")) {
    // Only presence counts: a slowdown of 1, the default, still conflicts.
    if (get("MODE13_SLOWDOWN"))
      throw SettingsError("MODE13_SLOWDOWN and MODE13_FPS both set: the one or the other");
    settings.framesPerSecond =
        static_cast<int>(number("MODE13_FPS", *v, highestFramesPerSecond, 1));
  }
  return settings;
}

}  // namespace pc
