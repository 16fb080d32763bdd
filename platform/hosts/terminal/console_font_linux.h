#pragma once

#include "platform/pc/font_memory.h"

namespace pc {

// A text font loaded into block 0 on a Linux virtual console goes to that console as well:
// 256 glyphs of 8x16, each standing for its code-page-437 character, so that the real
// screen shows the new shapes at once and keeps them after the program has ended. Where
// no console is at hand, or the console refuses, nothing happens and nothing is said.

// The system calls the console load makes, so that a test can record them.
class ConsoleCalls {
 public:
  virtual ~ConsoleCalls() = default;
  virtual int openControllingTerminal() = 0;  // -1 when there is none
  virtual int ioctl(int fd, unsigned long request, void* argument) = 0;  // 0 on success
  virtual void close(int fd) = 0;
};

// Block 0 of `font` to the first virtual console among standard output, input and error,
// else to the controlling terminal when that is one.
void loadLinuxConsoleFont(const FontMemory& font, ConsoleCalls& calls);
void loadLinuxConsoleFont(const FontMemory& font);  // through the kernel

}  // namespace pc
