#pragma once

#include "platform/host.h"

namespace pc {

// No display and no input but the key script; a virtual clock that moves only by
// presented frames (frameMs each) and delays.
class NoneHost final : public Host {
 public:
  NoneHost(std::int64_t clockStartMs, int frameMs) : clockMs_(clockStartMs), frameMs_(frameMs) {}

  void service(const VideoAdapter&, Keyboard&) override {}
  void waitForInput(const VideoAdapter&, Keyboard&, int) override {}
  void delay(const VideoAdapter&, Keyboard&, int ms) override { clockMs_ += ms; }
  std::int64_t clockMs() override { return clockMs_; }
  void framePresented() override { clockMs_ += frameMs_; }
  bool hasLiveInput() const override { return false; }
  bool realTime() const override { return false; }

 private:
  std::int64_t clockMs_;
  int frameMs_;
};

}  // namespace pc
