// Any file as a font: the glyph table is filled from it and handed to the adapter, and
// nothing is read or written beyond the table, whatever the file's length.

#include <cstdint>

#include "chargen/font_loader.h"
#include "fuzz/fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& path = fuzzFile(data, size);
  readFontFile(path.c_str(), size > 0 ? data[0] % 18 : 16);
  installFont(16);
  return 0;
}
