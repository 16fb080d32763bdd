#!/usr/bin/env bash
# Sets up mode13 on Debian 12 and runs it:
#   ./quickstart.sh run [program [argument...]]
#       install what is missing, build, run springlit (or the program, with the arguments)
#   ./quickstart.sh web
#       install what is missing, build the programs for the browser into build-web/ and
#       serve the page on http://127.0.0.1:8013/
#   ./quickstart.sh test
#       install what is missing, build, run the whole test suite, then again under the
#       sanitizers; the engine's with its portable arithmetic, rounding by hand; build for
#       64-bit ARM and run the programs' tests and the package's under qemu-aarch64; then
#       the fuzzers
# Packages are installed with apt-get, through sudo unless already root; apt's output is
# kept in a file and shown only when it fails.
set -euo pipefail
cd "$(dirname "$0")"

build_packages=(g++ cmake make pkg-config libsdl2-dev)
web_packages=(cmake make pkg-config emscripten python3)
test_packages=(libgtest-dev libbenchmark-dev libpng-dev libgif-dev valgrind xvfb xdotool evilwm
               imagemagick python3-pil tmux console-setup-linux util-linux strace clang
               libclang-rt-14-dev qemu-user dpkg-dev lintian mandoc groff-base chromium
               chromium-driver python3-selenium)
# For the build for 64-bit ARM: the cross compiler and Debian's arm64 libraries, installed
# beside the native ones (libstdc++6 for dpkg-shlibdeps to read; the cross compiler's own
# copy is no package's). SDL2 for arm64 is left out, some 170 packages: that build is
# without the window host where it is not installed.
cross_packages=(g++-aarch64-linux-gnu libpng-dev:arm64 libgif-dev:arm64 libgtest-dev:arm64
                libstdc++6:arm64)

# Runs a command as root: through sudo unless already root. Variables given as NAME=value
# before the command reach it either way (sudo drops those of the environment).
as_root() {
  if [ "$(id -u)" -eq 0 ]; then env "$@"; else sudo "$@"; fi
}

install_missing() {
  local missing=()
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
      missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return
  echo "Installing: ${missing[*]}"
  local log
  log=$(mktemp "${TMPDIR:-/tmp}/mode13-apt-XXXXXX.log")
  if as_root apt-get update -qq >"$log" 2>&1 &&
     as_root DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" \
       >>"$log" 2>&1; then
    rm -f "$log"
  else
    tail -n 40 "$log" >&2
    echo "quickstart: installing the packages failed; apt's whole output is in $log" >&2
    exit 1
  fi
}

# dpkg installs arm64 packages once it knows the architecture.
add_arm64_architecture() {
  dpkg --print-foreign-architectures | grep -qx arm64 || as_root dpkg --add-architecture arm64
}

build() {
  local folder=$1
  shift
  cmake -S . -B "$folder" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$folder" -j"$(nproc)"
}

# The programs as WebAssembly modules, with the page, in build-web/site. Debian's emscripten
# finds its Node.js modules only through NODE_PATH where the Node.js on the path is not
# Debian's own ("Cannot find module 'acorn'").
build_web() (
  export NODE_PATH=/usr/share/nodejs
  emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build-web -j"$(nproc)"
)

case "${1:-run}" in
  run)
    program=${2:-springlit}
    case $program in
      springlit | springnormal | chargen | shipfly) ;;
      *) echo "quickstart: no program $program (springlit, springnormal, chargen, shipfly)" >&2
         exit 2 ;;
    esac
    install_missing "${build_packages[@]}"
    build build -DMODE13_BENCHMARKS=OFF -DMODE13_TESTS=OFF
    exec "build/bin/$program" "${@:3}"
    ;;
  web)
    install_missing "${web_packages[@]}"
    build_web
    echo "mode13 in the browser: http://127.0.0.1:8013/ (Ctrl-C stops the server)"
    exec python3 -m http.server --bind 127.0.0.1 --directory build-web/site 8013
    ;;
  test)
    add_arm64_architecture
    install_missing "${build_packages[@]}" "${web_packages[@]}" "${test_packages[@]}" \
      "${cross_packages[@]}"
    # The suite runs twice: as built for use (in a tree of its own: run's build/ has no
    # tests), and under the address and undefined-behaviour sanitizers, where any finding
    # fails the run.
    build build-test -DMODE13_BENCHMARKS=ON -DMODE13_TESTS=ON
    ctest --test-dir build-test --output-on-failure -j"$(nproc)"
    # The page in headless chromium, against the programs just built (Debian's Python,
    # where python3-selenium is).
    build_web
    /usr/bin/python3 tests/web/page_tests.py build-web/site build-test/bin
    build build-sanitize -DMODE13_SANITIZE=ON -DMODE13_BENCHMARKS=OFF -DMODE13_TESTS=ON
    ctest --test-dir build-sanitize --output-on-failure -j"$(nproc)"
    # The engine with the portable extended arithmetic that other processors use, here
    # where the x87 can check it, and with the processor left to nearest and the program's
    # rounding toward zero done by hand, as in WebAssembly: its frames, list-order
    # comparisons and arithmetic.
    build build-byhand -DMODE13_ROUNDING_BY_HAND=ON -DMODE13_BENCHMARKS=OFF -DMODE13_TESTS=ON
    ctest --test-dir build-byhand --output-on-failure -j"$(nproc)" -L portable
    # The whole tree for 64-bit ARM; its programs' tests (both spring programs' frames
    # against the same pinned hashes, every program's runs) and its package, under qemu.
    build build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
      -DMODE13_BENCHMARKS=OFF -DMODE13_TESTS=ON
    ctest --test-dir build-arm64 --output-on-failure -j"$(nproc)" -L emulated
    fuzz/run.sh 20
    ;;
  *)
    echo "usage: $0 run [springlit|springnormal|shipfly|chargen [argument...]]  |  $0 web  |  $0 test" >&2
    exit 2
    ;;
esac
