#!/usr/bin/env bash
# Installs what is missing, builds Loudmill and runs every test, headless.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
cd build
# Serial on purpose: a conversion ends every encoder started from the program
# folder's encoder, and the tests share that folder.
QT_QPA_PLATFORM=offscreen ctest --output-on-failure "$@"
