// Line input at the console with the editing keys of DOS.

#include <string>

#include "platform/pc.h"

namespace pc {
namespace {

constexpr std::uint8_t backspace = 0x08;
constexpr std::uint8_t enter = 0x0D;
constexpr std::uint8_t escape = 0x1B;

void eraseLast(std::string& line) {
  line.pop_back();
  writeConsole("\b \b");
}

}  // namespace

std::string readConsoleLine(int maxLength) {
  std::string line;
  while (true) {
    const std::uint8_t code = readKey();
    if (code == 0) {
      readKey();  // a key without a character: its scan code follows, and is not typed
    } else if (code == enter) {
      writeConsole("\r\n");
      return line;
    } else if (code == backspace) {
      if (!line.empty()) eraseLast(line);
    } else if (code == escape) {
      while (!line.empty()) eraseLast(line);
    } else if (code >= 0x20 && static_cast<int>(line.size()) < maxLength) {
      line += static_cast<char>(code);
      writeConsole(std::string_view(&line.back(), 1));
    }
  }
}

}  // namespace pc
