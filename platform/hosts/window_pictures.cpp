/*
 * Scans out the adapter's current screen and writes it as an indexed PNG under a numbered name.
 */
#include "platform/hosts/window_pictures.h"

#include "platform/png_file.h"
#include "platform/screen_image.h"

namespace pc {

std::string writeScreenshot(const VideoAdapter& adapter, const std::string& program,
                            const std::string& folder) {
  return writeIndexedPng(FileName::numbered(folder, program + "-", ".png"), scanOut(adapter));
}

}  // namespace pc
