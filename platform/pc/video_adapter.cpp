/*
 * Setting a mode, even the current one, wipes the picture and restores the default colours.
 */
#include "platform/pc/video_adapter.h"

namespace pc {

void VideoAdapter::setMode(int mode) {
  mode_ = mode == 0x13 ? 0x13 : 0x03;
  videoMemory_.fill(0);
  text_.clear();
  dac_.reset();
  font_.loadBuiltIn();
}

}  // namespace pc
