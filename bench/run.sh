#!/usr/bin/env bash
# Builds the benchmark and runs it; the table at the end holds the medians.
#   bench/run.sh [--case basics,parallel,modes,lossless] [--rounds N] [--files N] [--short-only]
#                [--real]
# Without --case every case runs. --real runs the modes case on real
# recordings (two music, two speech) instead of noise: bench/real-recordings.sh
# makes them once into bench-real/ in the build folder, and the benchmark gets
# --modes-inputs with that folder. The folder scan has its own program:
# build/bin/scan_bench (target scan_bench).
# BUILD_DIR picks the build folder (default: build beside this folder).
# Figures are only worth comparing on an otherwise idle machine: the load
# average is printed at the start and the end of the run.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
arguments=()
real=0
for argument in "$@"; do
  if [ "$argument" = --real ]; then
    real=1
  else
    arguments+=("$argument")
  fi
done
cmake --build "$build" --target loudmill_bench --parallel "$(nproc)"
if [ "$real" = 1 ]; then
  "$root/bench/real-recordings.sh" "$build/bench-real"
  arguments+=(--modes-inputs "$build/bench-real")
fi
QT_QPA_PLATFORM=offscreen exec "$build/bin/loudmill_bench" "${arguments[@]}"
