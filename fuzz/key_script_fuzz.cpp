// Any bytes as a key script: parsed, or refused with KeyScriptError; then fed to a
// keyboard that is read empty again, whatever the holds say.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/automation/key_script.h"
#include "platform/automation/key_script_feeder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<pc::KeyScriptEvent> events;
  try {
    events = pc::parseKeyScript(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const pc::KeyScriptError&) {
    return 0;
  }
  pc::Keyboard keyboard;
  pc::KeyScriptFeeder feeder(std::move(events));
  for (std::uint64_t frame = 0; frame < 64; ++frame) {
    feeder.feed(keyboard, frame);
    while (keyboard.readCharacter()) {
    }
    keyboard.takeBreak();
  }
  return 0;
}
