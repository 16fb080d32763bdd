#include "chargen/font_loader.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/pc.h"

std::uint8_t glyphTable[glyphTableBytes];

namespace {

constexpr int glyphCount = 256;

// Linux opens a directory for reading, but a directory is no font file.
std::FILE* openFontFile(const char* fileName) {
  std::FILE* file = std::fopen(fileName, "rb");
  struct stat status {};
  if (file && fstat(fileno(file), &status) == 0 && S_ISDIR(status.st_mode)) {
    std::fclose(file);
    return nullptr;
  }
  return file;
}

}  // namespace

void readFontFile(const char* fileName, int bytesPerGlyph) {
  std::FILE* file = openFontFile(fileName);
  if (!file) {
    std::fputs("font file could not be loaded\n", stdout);
    std::exit(1);
  }
  // Never more than the table holds, and nothing at all for 0 bytes per glyph.
  const int byteCount = glyphCount * std::clamp(bytesPerGlyph, 0, glyphTableBytes / glyphCount);
  int byte = 0;
  for (int i = 0; i < byteCount; ++i) {
    // Once a read has failed, at the end or on an error, the rest is the failed read's
    // result: EOF, whose low 8 bits are 255.
    if (byte != EOF) byte = std::fgetc(file);
    glyphTable[i] = static_cast<std::uint8_t>(byte);
  }
  std::fclose(file);
}

void installFont(int bytesPerGlyph) { pc::loadTextFont(glyphTable, bytesPerGlyph, glyphCount, 0, 0); }
