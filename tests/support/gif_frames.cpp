#include "tests/support/gif_frames.h"

#include <gif_lib.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "tests/support/decoded_file.h"

namespace mode13::test {
namespace {

struct GifCloser {
  void operator()(GifFileType* gif) const { DGifCloseFile(gif, nullptr); }
};

int readBytes(GifFileType* gif, GifByteType* data, int size) {
  auto* rest = static_cast<std::string_view*>(gif->UserData);
  const auto count = std::min(rest->size(), static_cast<std::size_t>(size));
  std::copy(rest->begin(), rest->begin() + static_cast<std::ptrdiff_t>(count), data);
  rest->remove_prefix(count);
  return static_cast<int>(count);
}

void copyPalette(const ColorMapObject* map, pc::ScreenImage& image) {
  for (int i = 0; i < map->ColorCount && i < 256; ++i)
    image.palette[i] = {map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue};
}

}  // namespace

std::vector<GifFrame> decodeGifFrames(std::string_view bytes) {
  int error = 0;
  std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&bytes, readBytes, &error));
  if (!gif) throw std::runtime_error(GifErrorString(error));
  if (DGifSlurp(gif.get()) == GIF_ERROR) throw std::runtime_error(GifErrorString(gif->Error));
  pc::ScreenImage canvas;
  canvas.width = gif->SWidth;
  canvas.height = gif->SHeight;
  canvas.pixels.assign(static_cast<std::size_t>(canvas.width) * canvas.height, 0);
  std::vector<GifFrame> frames;
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& saved = gif->SavedImages[i];
    const GifImageDesc& desc = saved.ImageDesc;
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    if (!map) throw std::runtime_error("a frame without colours");
    if (desc.Left + desc.Width > canvas.width || desc.Top + desc.Height > canvas.height)
      throw std::runtime_error("a frame outside the picture");
    copyPalette(map, canvas);
    for (int y = 0; y < desc.Height; ++y)
      for (int x = 0; x < desc.Width; ++x)
        canvas.pixels[static_cast<std::size_t>(desc.Top + y) * canvas.width + desc.Left + x] =
            saved.RasterBits[static_cast<std::size_t>(y) * desc.Width + x];
    GraphicsControlBlock control{};
    DGifSavedExtensionToGCB(gif.get(), i, &control);
    frames.push_back({canvas, control.DelayTime, desc.Left, desc.Top, desc.Width, desc.Height});
  }
  return frames;
}

std::vector<GifFrame> readGifFrames(const std::string& path) {
  return decodedFile(path, decodeGifFrames);
}

pc::ScreenImage scaledImage(const pc::ScreenImage& image, int width, int height) {
  pc::ScreenImage out;
  out.width = width;
  out.height = height;
  out.palette = image.palette;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      out.pixels.push_back(image.pixels[static_cast<std::size_t>(y * image.height / height) * image.width +
                                        x * image.width / width]);
  return out;
}

}  // namespace mode13::test
