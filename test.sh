#!/usr/bin/env bash
# Installs what is missing, builds Loudmill and runs every test, headless.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
cd build
# In parallel: every test program has its own home and temporary folder, and
# a run ends only the encoders it started itself.
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)" "$@"
