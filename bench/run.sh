#!/usr/bin/env bash
# Builds the benchmark and runs it; the table at the end holds the medians.
#   bench/run.sh [--case basics,parallel,modes,lossless] [--rounds N] [--files N] [--short-only]
# Without --case every case runs. The folder scan has its own program:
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
cmake --build "$build" --target loudmill_bench --parallel "$(nproc)"
QT_QPA_PLATFORM=offscreen exec "$build/bin/loudmill_bench" "$@"
