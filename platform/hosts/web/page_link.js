// The page's side of platform/hosts/web/page_link.h, linked into each program's module.
// Module.mode13Page is the page's object: show(pixels, width, height, palette, frames),
// endedOnText(), download(bytes, name), recording(on), takeInput() (the oldest input event
// or undefined) and whenInput(callback).

mergeInto(LibraryManager.library, {
  mode13_show: function (pixels, width, height, palette, framesShown) {
    Module.mode13Page.show(HEAPU8.subarray(pixels, pixels + width * height), width, height,
                           HEAPU8.subarray(palette, palette + 768), framesShown);
  },

  mode13_ended_on_text: function () {
    Module.mode13Page.endedOnText();
  },

  mode13_offer_file: function (path, name) {
    const file = UTF8ToString(path);
    Module.mode13Page.download(FS.readFile(file), UTF8ToString(name));
    FS.unlink(file);
  },

  mode13_recording: function (recording) {
    Module.mode13Page.recording(recording);
  },

  mode13_next_input: function (input) {
    const event = Module.mode13Page.takeInput();
    if (!event) return 0;
    HEAP32[input >> 2] = event.kind;
    HEAP32[(input >> 2) + 1] = event.character;
    HEAP32[(input >> 2) + 2] = event.ctrl ? 1 : 0;
    HEAP32[(input >> 2) + 3] = event.alt ? 1 : 0;
    HEAP32[(input >> 2) + 4] = event.repeat ? 1 : 0;
    stringToUTF8(event.code, input + 20, 32);
    return 1;
  },

  // A message to ourselves comes back as soon as the browser has had its turn, where a
  // timer of 0 ms waits 4 ms once timers nest. The channel lives as long as the module:
  // one that nothing refers to may be collected with its message still on the way.
  $mode13Turn: { channel: null, wake: null },
  mode13_pause__deps: ['$mode13Turn'],
  mode13_pause: function (ms, untilInput) {
    Asyncify.handleSleep(function (wakeUp) {
      let woken = false;
      const wake = function () {
        if (woken) return;
        woken = true;
        wakeUp();
      };
      if (ms <= 0) {
        if (!mode13Turn.channel) {
          mode13Turn.channel = new MessageChannel();
          mode13Turn.channel.port1.onmessage = function () { mode13Turn.wake(); };
        }
        mode13Turn.wake = wake;
        mode13Turn.channel.port2.postMessage(null);
        return;
      }
      setTimeout(wake, ms);
      if (untilInput) Module.mode13Page.whenInput(wake);
    });
  },
});
