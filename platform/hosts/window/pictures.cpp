/*
 * Scans out the adapter's screen and passes it to the PNG writer with a numbered name built from
 * folder and program.
 */
#include "platform/hosts/window/pictures.h"

#include "platform/capture/png_file.h"
#include "platform/capture/screen_image.h"

namespace pc {

std::string writeScreenshot(const VideoAdapter& adapter, const std::string& program,
                            const std::string& folder) {
  return writeIndexedPng(FileName::numbered(folder, program + "-", ".png"), scanOut(adapter));
}

}  // namespace pc
