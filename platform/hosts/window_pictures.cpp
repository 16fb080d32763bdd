#include "platform/hosts/window_pictures.h"

#include <cstdio>
#include <filesystem>

#include "platform/png_file.h"
#include "platform/screen_image.h"

namespace pc {

std::string firstFreeNumberedPath(const std::string& folder, const std::string& stem,
                                  const std::string& suffix) {
  for (unsigned number = 1;; ++number) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%03u", number);
    std::string path = folder + "/" + stem + digits + suffix;
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, error))) return path;
  }
}

std::string writeScreenshot(const VideoAdapter& adapter, const std::string& program,
                            const std::string& folder) {
  const std::string path = firstFreeNumberedPath(folder, program + "-", ".png");
  writeIndexedPng(path, scanOut(adapter));
  return path;
}

}  // namespace pc
