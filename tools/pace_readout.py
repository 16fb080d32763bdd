#!/usr/bin/env python3
"""Runs springlit in a terminal of its own at a few slowdowns and shows, for each, the
frame-rate readout it drew last, the frames it showed per second (and how many times
fewer than at full speed, the first setting when it is 1), and the processor time it used
per second of its run.

Each run is MODE13_DISPLAY=terminal in a pseudo-terminal that this script reads (and
answers, as a terminal does), ended after the given seconds by SIGTERM, which writes the
final captures: the readout is read from final.png, the frames from final-state.txt.

Usage: pace_readout.py [--bin DIR] [--seconds S] [SETTING ...]
  SETTING is N (MODE13_SLOWDOWN=N) or fps=F (MODE13_FPS=F); default: 1 2 10 60 300 fps=35
"""

import argparse
import fcntl
import os
import pathlib
import pty
import select
import signal
import struct
import sys
import tempfile
import termios
import time

from PIL import Image

# The readout's 4 x 5 digit glyphs, as springlit draws them (engine/overlays.cpp).
DIGITS = {
    ".XX.X..XX..XX..X.XX.": "0", "..X..XX...X...X...X.": "1", ".XX.X..X..X..X..XXXX": "2",
    "XXX....X.XX....XXXX.": "3", "..XX.X.XXXXX...X...X": "4", "XXXXX...XXX....XXXX.": "5",
    ".XX.X...XXX.X..X.XX.": "6", "XXX...X...X...X...X.": "7", ".XX.X..X.XX.X..X.XX.": "8",
    ".XX.X..X.XXX...X..X.": "9",
}
DIGIT_INK = 64
DEVICE_ATTRIBUTES_QUERY = b"\x1b[c"
DEVICE_ATTRIBUTES_ANSWER = b"\x1b[?62c"


def readout(png):
    """The 20 digits in the top-left corner, leading zeros dropped."""
    image = Image.open(png)
    digits = ""
    for cell in range(20):
        glyph = "".join("X" if image.getpixel((cell * 5 + x, y)) == DIGIT_INK else "."
                        for y in range(5) for x in range(4))
        digits += DIGITS.get(glyph, "?")
    return digits.lstrip("0") or "0"


def frames_shown(state_file):
    for line in state_file.read_text().splitlines():
        if line.startswith("frames="):
            return int(line.split("=", 1)[1])
    raise RuntimeError(f"no frame count in {state_file}")


def setting_variables(setting):
    if setting.startswith("fps="):
        return {"MODE13_FPS": setting[4:]}
    return {"MODE13_SLOWDOWN": setting}


def run(program, setting, seconds, capture):
    # Only the final captures: no frame is written while it runs.
    env = dict(os.environ, MODE13_DISPLAY="terminal", MODE13_CAPTURE=capture,
               MODE13_CAPTURE_FRAMES=str(2**63), TERM="xterm",
               **setting_variables(setting))
    env.pop("MODE13_KEYS", None)
    pid, terminal = pty.fork()
    if pid == 0:
        os.execve(program, [program], env)
    fcntl.ioctl(terminal, termios.TIOCSWINSZ, struct.pack("HHHH", 60, 160, 0, 0))
    started = time.monotonic()
    ending = started + seconds
    ended = False
    status = rusage = None
    while status is None:
        if not ended and time.monotonic() >= ending:
            os.kill(pid, signal.SIGTERM)
            ended = True
        ready, _, _ = select.select([terminal], [], [], 0.05)
        if ready:
            try:
                if DEVICE_ATTRIBUTES_QUERY in os.read(terminal, 1 << 16):
                    os.write(terminal, DEVICE_ATTRIBUTES_ANSWER)
            except OSError:  # the program has gone: the terminal is closed
                pass
        done, status_word, usage = os.wait4(pid, os.WNOHANG)
        if done:
            status, rusage = status_word, usage
    elapsed = time.monotonic() - started
    os.close(terminal)
    return elapsed, rusage.ru_utime + rusage.ru_stime


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    root = pathlib.Path(__file__).resolve().parent.parent
    parser.add_argument("--bin", default=root / "build" / "bin", type=pathlib.Path)
    parser.add_argument("--seconds", default=6.0, type=float)
    parser.add_argument("settings", nargs="*", default=["1", "2", "10", "60", "300", "fps=35"])
    args = parser.parse_args()
    program = str(args.bin / "springlit")
    print("| setting | readout | frames a second | full speed's frames a second over these "
          "| processor time a second |")
    print("|---|---:|---:|---:|---:|")
    full_speed = None
    for setting in args.settings:
        with tempfile.TemporaryDirectory() as capture:
            elapsed, cpu = run(program, setting, args.seconds, capture)
            folder = pathlib.Path(capture)
            rate = frames_shown(folder / "final-state.txt") / elapsed
            if setting == "1":
                full_speed = rate
            ratio = f"{full_speed / rate:.1f}" if full_speed else "-"
            name = "MODE13_FPS=" + setting[4:] if setting.startswith("fps=") else \
                "MODE13_SLOWDOWN=" + setting
            print(f"| `{name}` | {readout(folder / 'final.png')} | {rate:.1f} | {ratio} "
                  f"| {100 * cpu / elapsed:.0f} % |")
            sys.stdout.flush()


if __name__ == "__main__":
    main()
