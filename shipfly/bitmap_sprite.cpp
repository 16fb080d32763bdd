#include "shipfly/bitmap_sprite.h"

#include "shipfly/screen_buffers.h"
#include "shipfly/sprite_file.h"

namespace {

constexpr int headerBytes = 1074;
constexpr std::int16_t pictureWidth = 100;

// The skip ends four bytes short of the pixels of a standard bitmap with a full colour
// table: the last colour-table entry becomes the picture's first four pixels.
void skipHeader(SpriteFile& file) {
  for (int n = 0; n < headerBytes; ++n) file.readByte();
}

}  // namespace

void drawBitmapSprite(std::int16_t left, std::int16_t bottomRow, std::string_view fileName,
                      std::uint8_t* target) {
  SpriteFile file;
  file.open(fileName);
  skipHeader(file);
  const auto lastColumn = static_cast<std::int16_t>(left + pictureWidth - 1);
  std::int16_t x = left;
  std::int16_t y = bottomRow;
  while (!file.atEnd()) {
    const std::uint8_t colour = *file.readByte();
    if (colour != 0) plotPixel(x, y, colour, target);
    x = static_cast<std::int16_t>(x + 1);
    if (x > lastColumn) {
      x = left;
      y = static_cast<std::int16_t>(y - 1);
    }
  }
  file.close();
}
