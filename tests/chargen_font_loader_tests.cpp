#include "chargen/font_loader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

namespace {

// Glyphs of fewer lines fill only the front of the table; the rest keeps what it held.
TEST(ReadFontFile, FillsTwoHundredFiftySixTimesTheGlyphBytes) {
  const mode13::test::TempDir files;
  mode13::test::writeFile(files.file("font.raw"), std::string(glyphTableBytes, '\x5A'));
  for (const int bytesPerGlyph : {0, 1, 8, 16}) {
    std::fill_n(glyphTable, glyphTableBytes, 0x11);
    readFontFile(files.file("font.raw").c_str(), bytesPerGlyph);
    const int filled = 256 * bytesPerGlyph;
    EXPECT_EQ(std::count(glyphTable, glyphTable + filled, 0x5A), filled) << bytesPerGlyph;
    EXPECT_EQ(std::count(glyphTable + filled, glyphTable + glyphTableBytes, 0x11),
              glyphTableBytes - filled)
        << bytesPerGlyph;
  }
}

}  // namespace
