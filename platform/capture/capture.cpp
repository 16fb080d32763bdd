/*
 * Writes the chosen frames and the final dump as files that appear whole. frameShown() scans the
 * picture out at once and queues its encoding and writing on writer_; writeFinal() first waits for
 * that queue, then writes on the caller's thread. A failed frame therefore surfaces in a later
 * call, where notWritten() rewraps it as a CaptureError.
 */
#include "platform/capture/capture.h"

#include <cstdio>
#include <filesystem>

#include "platform/capture/png_file.h"
#include "platform/capture/screen_image.h"
#include "platform/pc/cp437.h"
#include "platform/posix/atomic_file.h"

namespace pc {
namespace {

std::string hex2(unsigned value) {
  char text[3];
  std::snprintf(text, sizeof text, "%02x", value & 0xFF);
  return text;
}

[[noreturn]] void notWritten(const std::exception& error) {
  // Adds no file name itself and relies on error.what() to give the path.
  throw CaptureError(std::string("MODE13_CAPTURE: cannot write ") + error.what());
}

}  // namespace

Capture::Capture(std::string folder, FrameSelection frames)
    : folder_(std::move(folder)), frames_(std::move(frames)) {
  std::error_code error;
  std::filesystem::create_directories(folder_, error);
  if (!error && !std::filesystem::is_directory(folder_, error))
    error = std::make_error_code(std::errc::not_a_directory);
  if (error)
    throw CaptureError("MODE13_CAPTURE: cannot create the folder '" + folder_ + "': " +
                       error.message());
}

void Capture::frameShown(std::uint64_t frame, const VideoAdapter& adapter) {
  if (!frames_.contains(frame)) return;
  char name[32];
  std::snprintf(name, sizeof name, "/frame_%05llu.png", static_cast<unsigned long long>(frame));
  try {
    // add() may wait for room, and may throw the failure of an earlier frame. The piece can run
    // later, so it takes the scanned picture and not the adapter; frameEncoder_ is used only
    // inside these pieces, which run one at a time, and needs no lock.
    writer_.add([this, path = folder_ + name, image = scanOut(adapter)] {
      writeFileAtomically(path, frameEncoder_.encode(image));
    });
  } catch (const std::exception& error) {
    notWritten(error);
  }
}

void Capture::writeFinal(const VideoAdapter& adapter, const Keyboard& keyboard,
                         std::uint64_t frames) {
  try {
    // Comes before the final files, so when a frame was lost its failure is thrown and they are
    // not written.
    writer_.finish();
    writeIndexedPng(folder_ + "/final.png", scanOut(adapter));
    writeFileAtomically(folder_ + "/final.txt", textScreenUtf8(adapter.text()));
    writeFileAtomically(folder_ + "/final-state.txt", machineStateText(adapter, keyboard, frames));
    const auto font = adapter.font().block0Glyphs16();
    writeFileAtomically(folder_ + "/final-font.bin",
                        {reinterpret_cast<const char*>(font.data()), font.size()});
  } catch (const std::exception& error) {
    notWritten(error);
  }
}

std::string textScreenUtf8(const TextScreen& text) {
  std::string out;
  for (int row = 0; row < TextScreen::rows; ++row) out += cp437ToUtf8(text.rowText(row)) + "\n";
  return out;
}

std::string machineStateText(const VideoAdapter& adapter, const Keyboard& keyboard,
                             std::uint64_t frames) {
  std::string keys;
  for (int i = 0; i < keyboard.buffer().size(); ++i) {
    const BiosKey key = keyboard.buffer().at(i);
    keys += (i ? " " : "") + hex2(key.scan) + ":" + hex2(key.character);
  }
  // The mode and port are hexadecimal, the frame count and the cursor's row,column decimal.
  return "mode=" + hex2(static_cast<unsigned>(adapter.mode())) + "\nframes=" + std::to_string(frames) +
         "\nport60=" + hex2(keyboard.port()) + "\nkeybuffer=" + keys +
         "\ncursor=" + std::to_string(adapter.text().cursorRow()) + "," +
         std::to_string(adapter.text().cursorColumn()) + "\n";
}

}  // namespace pc
