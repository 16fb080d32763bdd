#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a fixed time on its corpus:
#   fuzz/run.sh [seconds per target, default 20]
# New inputs found go to a scratch folder, not into the kept corpus; a crash fails the run
# and leaves its input in build-fuzz/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DMODE13_FUZZ=ON -DMODE13_TESTS=OFF \
  -DMODE13_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target fuzz_targets >/dev/null
# The font reader loads into the emulated adapter, which keeps its font in the state folder.
export XDG_STATE_HOME=$PWD/build-fuzz/state MODE13_DISPLAY=none
for binary in build-fuzz/bin/fuzz_*; do
  name=${binary##*/fuzz_}
  scratch=build-fuzz/found/$name
  mkdir -p "$scratch"
  log=build-fuzz/$name.log
  if (cd build-fuzz && "../$binary" -max_total_time="$seconds" -timeout=10 \
        "../$scratch" "../fuzz/corpus/$name" >"../$log" 2>&1); then
    echo "fuzz $name: $(grep -o 'Done [0-9]* runs' "$log"), no finding"
  else
    tail -n 40 "$log"
    echo "fuzz $name: FINDING (input left in build-fuzz/)" >&2
    exit 1
  fi
done
