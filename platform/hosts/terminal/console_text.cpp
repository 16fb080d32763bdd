#include "platform/hosts/terminal/console_text.h"

#include "platform/pc/cp437.h"

namespace pc {

std::string consoleTextForTerminal(std::string_view cp437) {
  std::string out;
  for (const char byte : cp437) {
    if (byte == '\r' || byte == '\n' || byte == '\b' || byte == '\a') out += byte;
    else if (byte == '\0') out += ' ';
    else out += cp437ToUtf8(std::string_view(&byte, 1));
  }
  return out;
}

}  // namespace pc
