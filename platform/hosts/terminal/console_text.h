#pragma once

#include <string>
#include <string_view>

namespace pc {

// Console output as the terminal shows it: carriage return, line feed, backspace and bell
// act, as on the text screen; every other code is its code-page-437 character in UTF-8
// (code 0, shown blank, a space).
std::string consoleTextForTerminal(std::string_view cp437);

}  // namespace pc
