#include "platform/hosts/terminal/console_font_linux.h"

#include <fcntl.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <vector>

#include "platform/pc/cp437.h"

namespace pc {
namespace {

constexpr unsigned glyphCount = 256;
constexpr unsigned glyphWidth = 8;
constexpr unsigned glyphHeight = 16;
constexpr unsigned kernelGlyphStride = 32;  // the kernel takes glyphs 32 lines apart

bool isVirtualConsole(ConsoleCalls& calls, int fd) {
  char keyboardType = 0;
  return calls.ioctl(fd, KDGKBTYPE, &keyboardType) == 0 &&
         (keyboardType == KB_101 || keyboardType == KB_84);
}

bool setFont(ConsoleCalls& calls, int fd, const FontMemory& font) {
  const auto glyphs = font.block0Glyphs16();
  std::array<unsigned char, glyphCount * kernelGlyphStride> data{};
  for (unsigned code = 0; code < glyphCount; ++code)
    std::copy_n(&glyphs[code * glyphHeight], glyphHeight, &data[code * kernelGlyphStride]);
  console_font_op op{};
  op.op = KD_FONT_OP_SET;
  op.width = glyphWidth;
  op.height = glyphHeight;
  op.charcount = glyphCount;
  op.data = data.data();
  return calls.ioctl(fd, KDFONTOP, &op) == 0;
}

// The map is cleared first: characters the new font does not hold must not keep pointing
// at the places of the old font's glyphs.
void setUnicodeMap(ConsoleCalls& calls, int fd) {
  std::vector<unipair> pairs;
  for (unsigned code = 0; code < glyphCount; ++code)
    if (const char32_t character = cp437ToUnicode(static_cast<std::uint8_t>(code)); character != 0)
      pairs.push_back({static_cast<unsigned short>(character), static_cast<unsigned short>(code)});
  unimapinit clear{};
  unimapdesc map{static_cast<unsigned short>(pairs.size()), pairs.data()};
  if (calls.ioctl(fd, PIO_UNIMAPCLR, &clear) == 0) calls.ioctl(fd, PIO_UNIMAP, &map);
}

void loadInto(ConsoleCalls& calls, int fd, const FontMemory& font) {
  if (setFont(calls, fd, font)) setUnicodeMap(calls, fd);
}

class KernelConsoleCalls final : public ConsoleCalls {
 public:
  int openControllingTerminal() override {
    return ::open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
  }
  int ioctl(int fd, unsigned long request, void* argument) override {
    return ::ioctl(fd, request, argument);
  }
  void close(int fd) override { ::close(fd); }
};

}  // namespace

void loadLinuxConsoleFont(const FontMemory& font, ConsoleCalls& calls) {
  for (const int fd : {STDOUT_FILENO, STDIN_FILENO, STDERR_FILENO}) {
    if (isVirtualConsole(calls, fd)) {
      loadInto(calls, fd, font);
      return;
    }
  }
  const int terminal = calls.openControllingTerminal();
  if (terminal < 0) return;
  if (isVirtualConsole(calls, terminal)) loadInto(calls, terminal, font);
  calls.close(terminal);
}

void loadLinuxConsoleFont(const FontMemory& font) {
  KernelConsoleCalls kernel;
  loadLinuxConsoleFont(font, kernel);
}

}  // namespace pc
