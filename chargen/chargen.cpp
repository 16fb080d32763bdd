// chargen: replaces the 256 character shapes of the text mode with the 8x16 glyphs of a
// raw 4096-byte font file. The font stays after the program has ended.

#include <cstdio>

#include "chargen/font_loader.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("syntax:\nchargen filename.ext\n", stdout);
    return 0;
  }
  readFontFile(argv[1], 16);
  installFont(16);
  return 0;
}
