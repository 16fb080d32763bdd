#include "platform/capture/png_file.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/posix/atomic_file.h"

namespace pc {
namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File open(const std::string& path, const char* mode) {
  File file(std::fopen(path.c_str(), mode));
  if (!file) throw PngError(path + ": " + std::strerror(errno));
  return file;
}

void appendBytes(png_structp png, png_bytep data, png_size_t size) {
  auto* bytes = static_cast<std::string*>(png_get_io_ptr(png));
  bytes->append(reinterpret_cast<const char*>(data), size);
}

// libpng reports errors by longjmp; these functions keep no C++ objects of their own
// across it, so the jump skips no destructor.
bool encodeRows(std::string& bytes, const ScreenImage& image, const png_color* palette) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &bytes, appendBytes, nullptr);
  png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palette, 256);
  png_write_info(png, info);
  for (int y = 0; y < image.height; ++y)
    png_write_row(png, &image.pixels[static_cast<std::size_t>(y) * image.width]);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool readRows(std::FILE* file, ScreenImage& image) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, file);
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
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

std::string writeIndexedPng(const FileName& name, const ScreenImage& image) {
  png_color palette[256];
  for (int i = 0; i < 256; ++i)
    palette[i] = {image.palette[i].red, image.palette[i].green, image.palette[i].blue};
  std::string bytes;
  if (!encodeRows(bytes, image, palette)) throw PngError(name.path() + ": cannot encode the PNG");
  return writeFileAtomically(name, bytes);
}

ScreenImage readIndexedPng(const std::string& path) {
  File file = open(path, "rb");
  ScreenImage image;
  if (!readRows(file.get(), image)) throw PngError(path + ": not an 8-bit indexed PNG");
  return image;
}

}  // namespace pc
