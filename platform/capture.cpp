/*
 * Saves pictures of chosen frames and a final dump of the machine straight to their paths, on the
 * caller's thread. The constructor makes the folder and throws if it cannot; after that a write
 * failure goes to stderr through report(), and failed_ stops further frames while the program runs
 * on. writeFinal() tries regardless of an earlier failure.
 */
#include "platform/capture.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "platform/cp437.h"
#include "platform/png_file.h"
#include "platform/screen_image.h"

namespace pc {
namespace {

std::string hex2(unsigned value) {
  char text[3];
  std::snprintf(text, sizeof text, "%02x", value & 0xFF);
  return text;
}

void writeFile(const std::string& path, const void* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  // A failed open or write leaves the stream failed, so this one test after the flush covers all
  // three.
  if (!out.flush()) throw std::runtime_error(path + ": cannot write");
}

}  // namespace

Capture::Capture(std::string folder, FrameSelection frames)
    : folder_(std::move(folder)), frames_(std::move(frames)) {
  std::error_code error;
  std::filesystem::create_directories(folder_, error);
  // The folder's presence decides, not the error code, which only adds a reason to the message.
  if (!std::filesystem::is_directory(folder_))
    throw std::runtime_error("MODE13_CAPTURE: cannot create the folder '" + folder_ +
                             "'" + (error ? ": " + error.message() : ""));
}

void Capture::report(const std::string& what) {
  if (!failed_) std::fprintf(stderr, "mode13: capture stopped: %s\n", what.c_str());
  failed_ = true;
}

void Capture::frameShown(std::uint64_t frame, const VideoAdapter& adapter) {
  if (failed_ || !frames_.contains(frame)) return;
  char name[32];
  // Frame 42 gives /frame_00042.png. The longest 64-bit number has 20 digits, and 7 + 20 + 4
  // characters with the terminator just fill the 32 bytes.
  std::snprintf(name, sizeof name, "/frame_%05llu.png", static_cast<unsigned long long>(frame));
  try {
    writeIndexedPng(folder_ + name, scanOut(adapter));
  } catch (const std::exception& error) {
    report(error.what());
  }
}

void Capture::writeFinal(const VideoAdapter& adapter, const Keyboard& keyboard,
                         std::uint64_t frames) {
  try {
    writeIndexedPng(folder_ + "/final.png", scanOut(adapter));
    const std::string text = textScreenUtf8(adapter.text());
    writeFile(folder_ + "/final.txt", text.data(), text.size());
    const std::string state = machineStateText(adapter, keyboard, frames);
    writeFile(folder_ + "/final-state.txt", state.data(), state.size());
    const auto font = adapter.font().block0Glyphs16();
    writeFile(folder_ + "/final-font.bin", font.data(), font.size());
  } catch (const std::exception& error) {
    // Cleared so that report() prints this failure even when a frame failed before; the files
    // after the failing one are skipped.
    failed_ = false;
    report(error.what());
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
    // Scan 0x1e with character 0x61 is written 1e:61, with a space between keys.
    keys += (i ? " " : "") + hex2(key.scan) + ":" + hex2(key.character);
  }
  return "mode=" + hex2(static_cast<unsigned>(adapter.mode())) + "\nframes=" + std::to_string(frames) +
         "\nport60=" + hex2(keyboard.port()) + "\nkeybuffer=" + keys +
         "\ncursor=" + std::to_string(adapter.text().cursorRow()) + "," +
         std::to_string(adapter.text().cursorColumn()) + "\n";
}

}  // namespace pc
