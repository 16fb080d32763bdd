#include "tests/support/indexed_png.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <stdexcept>

#include "tests/support/decoded_file.h"

namespace mode13::test {
namespace {

void readBytes(png_structp png, png_bytep data, png_size_t size) {
  auto* rest = static_cast<std::string_view*>(png_get_io_ptr(png));
  if (rest->size() < size) png_error(png, "the file ends early");
  std::copy(rest->begin(), rest->begin() + static_cast<std::ptrdiff_t>(size), data);
  rest->remove_prefix(size);
}

// libpng reports errors by longjmp: this function keeps no C++ object of its own across
// it, so the jump skips no destructor.
bool decodeRows(std::string_view* bytes, pc::ScreenImage& image) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, bytes, readBytes);
  png_read_info(png, info);
  png_colorp palette = nullptr;
  int count = 0;
  if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE || png_get_bit_depth(png, info) != 8 ||
      !png_get_PLTE(png, info, &palette, &count)) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  image.width = static_cast<int>(png_get_image_width(png, info));
  image.height = static_cast<int>(png_get_image_height(png, info));
  for (int i = 0; i < count && i < 256; ++i)
    image.palette[i] = {palette[i].red, palette[i].green, palette[i].blue};
  image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
  for (int y = 0; y < image.height; ++y)
    png_read_row(png, &image.pixels[static_cast<std::size_t>(y) * image.width], nullptr);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

pc::ScreenImage decodeIndexedPng(std::string_view bytes) {
  pc::ScreenImage image;
  if (!decodeRows(&bytes, image)) throw std::runtime_error("not a whole 8-bit indexed PNG");
  return image;
}

pc::ScreenImage readIndexedPng(const std::string& path) {
  return decodedFile(path, decodeIndexedPng);
}

}  // namespace mode13::test
