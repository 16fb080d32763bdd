#include "platform/hosts/web/page_pictures.h"

#include <cstdio>

#include "platform/capture/png_file.h"
#include "platform/hosts/web/page_link.h"

namespace pc {
namespace {

constexpr const char* screenshotPath = "/tmp/screenshot.png";
constexpr const char* recordingPath = "/tmp/recording.gif";

}  // namespace

void PagePictures::screenshot(const ScreenImage& screen) {
  try {
    mode13_offer_file(writeIndexedPng(screenshotPath, screen).c_str(), "screenshot.png");
  } catch (const std::exception& error) {
    std::fprintf(stderr, "mode13: no screenshot: %s\n", error.what());
  }
}

void PagePictures::toggleRecording(std::int64_t clockMs) {
  if (recording_) {
    finish(clockMs);
    return;
  }
  try {
    recording_.emplace(recordingPath);
    mode13_recording(true);
  } catch (const GifError& error) {
    recordingFailed(error);
  }
}

void PagePictures::screenShown(const ScreenImage& screen, std::int64_t clockMs) {
  if (!recording_) return;
  try {
    recording_->screenShown(screen, clockMs);
  } catch (const GifError& error) {
    recordingFailed(error);
  }
}

void PagePictures::finish(std::int64_t clockMs) {
  if (!recording_) return;
  try {
    recording_->finish(clockMs);
    recording_.reset();
    mode13_recording(false);
    mode13_offer_file(recordingPath, "recording.gif");
  } catch (const GifError& error) {
    recordingFailed(error);
  }
}

void PagePictures::recordingFailed(const GifError& error) {
  std::fprintf(stderr, "mode13: recording not written: %s\n", error.what());
  recording_.reset();
  mode13_recording(false);
}

}  // namespace pc
