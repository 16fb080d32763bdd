#!/usr/bin/env bash
# Sets up mode13 on Debian 12 and runs it:
#   ./quickstart.sh run [program]   install what is missing, build, run springlit (or program)
#   ./quickstart.sh test            install what is missing, build, run the whole test suite
# Packages are installed with apt-get, through sudo unless already root.
set -euo pipefail
cd "$(dirname "$0")"

build_packages=(g++ cmake make pkg-config libsdl2-dev libpng-dev libgif-dev)
test_packages=(libgtest-dev libbenchmark-dev valgrind xvfb xdotool evilwm imagemagick python3-pil tmux
               console-setup-linux util-linux clang libclang-rt-14-dev qemu-user)

install_missing() {
  local missing=()
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
      missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return
  local as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(sudo)
  echo "Installing: ${missing[*]}"
  "${as_root[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq "${missing[@]}"
}

build() {
  local folder=$1
  shift
  cmake -S . -B "$folder" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$folder" -j"$(nproc)"
}

case "${1:-run}" in
  run)
    install_missing "${build_packages[@]}"
    build build -DMODE13_BENCHMARKS=OFF -DMODE13_TESTS=OFF
    exec "build/bin/${2:-springlit}"
    ;;
  test)
    install_missing "${build_packages[@]}" "${test_packages[@]}"
    # The suite runs twice: as built for use, and under the address and undefined-behaviour
    # sanitizers, where any finding fails the run.
    build build -DMODE13_BENCHMARKS=ON -DMODE13_TESTS=ON
    ctest --test-dir build --output-on-failure -j"$(nproc)"
    build build-sanitize -DMODE13_SANITIZE=ON -DMODE13_BENCHMARKS=OFF -DMODE13_TESTS=ON
    ctest --test-dir build-sanitize --output-on-failure -j"$(nproc)"
    fuzz/run.sh 20
    ;;
  *)
    echo "usage: $0 run [springlit|springnormal|shipfly|chargen]  |  $0 test" >&2
    exit 2
    ;;
esac
