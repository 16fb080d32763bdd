#pragma once

#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "platform/pc/keyboard.h"
#include "platform/pc/video_adapter.h"

namespace pc {

// Where the machine is shown and where its keys and its clock come from. The machine
// calls a host only from within the platform calls the program makes, so a host never
// holds a program back: it shows the screen when a refresh is due and passes on the
// input that has arrived.
class Host {
 public:
  virtual ~Host() = default;

  // Show the screen if a refresh is due (at most 70 a second) and pass input events to
  // the keyboard. Called very often; must be cheap when nothing is due.
  virtual void service(const VideoAdapter& adapter, Keyboard& keyboard) = 0;

  // Block until input may have arrived or about timeoutMs have passed, showing the
  // screen meanwhile (the text cursor blinks while a program waits for a key).
  virtual void waitForInput(const VideoAdapter& adapter, Keyboard& keyboard, int timeoutMs) = 0;

  // Let about ms milliseconds pass, servicing meanwhile.
  virtual void delay(const VideoAdapter& adapter, Keyboard& keyboard, int ms) = 0;

  // Milliseconds since midnight on this host's clock.
  virtual std::int64_t clockMs() = 0;

  // A frame was presented (the virtual clock moves on).
  virtual void framePresented() {}

  // Console text written at the cursor, for hosts that show the text mode themselves.
  virtual void consoleWritten(const VideoAdapter&, std::string_view /*cp437*/) {}

  // False when nothing but the key script can ever type a key.
  virtual bool hasLiveInput() const { return true; }

  // Whether the clock is this machine's: only then may the emulated PC be slowed down
  // (a virtual clock's runs stay as they are).
  virtual bool realTime() const { return true; }
  // The slowdown keys pressed since the last call: each slower one counts 1, each
  // faster one -1.
  virtual int takeSlowdownSteps() { return 0; }
  // The slowdown those keys led to, for the host to show.
  virtual void showSlowdown(double /*factor*/) {}

  // The program has ended on a text screen with something on it, and no key script
  // drives the run: where the screen would go with the program, it stays in view until
  // the user has seen it (a key, or the window closed).
  virtual void showEnded(const VideoAdapter&) {}

  // The program ends: a last refresh, the display given back as it was found.
  virtual void shutdown(const VideoAdapter&) {}

  // A file the user asked the host for (a recording) could not be written: the run ends
  // with exit code 125.
  virtual bool fileLost() const { return false; }

  // After shutdown: whether the process must end at once, without the libraries' own exit
  // handlers (the display they would wait on went away).
  virtual bool endsAtOnce() const { return false; }
};

// A host that cannot be opened here, with a one-line reason.
class HostUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace pc
