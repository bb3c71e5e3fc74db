#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs the whole test suite under them, leak checking included.
#
#   scripts/sanitize.sh [ctest arguments...]     e.g. -R batch
#
# The build goes to $LOUDMILL_ASAN_BUILD (default build-asan/ in the source
# tree). Leak reports from Qt and the system libraries it loads are
# suppressed by tests/sanitizers/lsan.supp; our own code is never listed there.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${LOUDMILL_ASAN_BUILD:-$root/build-asan}"
jobs="${LOUDMILL_BUILD_JOBS:-2}"

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLOUDMILL_SANITIZE=ON
fi
cmake --build "$build" -j "$jobs"

# The encoder beside the tests is the system's ffmpeg, uninstrumented: the
# options reach it but change nothing there.
export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"

ctest --test-dir "$build" --output-on-failure "$@"
