// The browser's build has no threads: each piece runs at once, on the caller's thread,
// and its failure is thrown there.

#include "platform/capture/background_writer.h"

namespace pc {

BackgroundWriter::BackgroundWriter() = default;
BackgroundWriter::~BackgroundWriter() = default;

void BackgroundWriter::add(std::function<void()> piece) { piece(); }

void BackgroundWriter::finish() {}

}  // namespace pc
