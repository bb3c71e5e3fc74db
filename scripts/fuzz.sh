#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan + UBSan) and runs each for the
# given number of minutes, one after the other, on one core.
#
#   scripts/fuzz.sh [minutes-per-target] [target...]
#
# Targets: fuzz_language_file fuzz_user_store fuzz_encoder_log fuzz_mp3_frames
# fuzz_handed_paths fuzz_level_meter fuzz_measurement_cache fuzz_loudness_tags (all by default). The build goes to $LOUDMILL_FUZZ_BUILD (default build-fuzz/
# in the source tree); each target's growing corpus stays in <build>/fuzz/corpus/ so
# that later runs start where earlier ones ended, and findings (crash-*,
# leak-*, timeout-*) land in <build>/fuzz/findings/<target>/. Exits non-zero
# when any target found something.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${LOUDMILL_FUZZ_BUILD:-$root/build-fuzz}"
minutes="${1:-10}"
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] ||
  targets=(fuzz_language_file fuzz_user_store fuzz_encoder_log fuzz_mp3_frames fuzz_handed_paths
           fuzz_level_meter fuzz_measurement_cache fuzz_loudness_tags)

# libFuzzer reads a time limit of 0 as none.
case "$minutes" in
  ''|*[!0-9]*|0) echo "minutes must be a whole number from 1: $minutes" >&2; exit 2 ;;
esac

command -v clang++ >/dev/null || { echo "clang++ is needed (apt-get install clang)" >&2; exit 2; }

if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLOUDMILL_SANITIZE=ON -DLOUDMILL_FUZZ=ON
fi
cmake --build "$build" -j "${LOUDMILL_BUILD_JOBS:-2}" --target "${targets[@]}"

# Seeds: small real examples; the shipped language files for the reader.
seeds_of() {
  seeds=("$root/tests/fuzz/seeds/${1#fuzz_}")
  [ "$1" != fuzz_language_file ] || seeds+=("$root/Langs")
}

max_len_of() {
  case "$1" in
    fuzz_encoder_log | fuzz_mp3_frames) echo 8192 ;;
    fuzz_level_meter) echo 65536 ;;
    fuzz_loudness_tags) echo 16384 ;;
    *) echo 4096 ;;
  esac
}

# Leaks are findings too; UBSan stops at its first report so that libFuzzer
# keeps the input. ASan's default 256 MB quarantine of freed memory makes the
# resident size grow to about 1 GB in ten minutes (no leak: it stays flat
# without the quarantine); a smaller one still catches a use after free within
# one input and keeps long runs under the memory limit.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:symbolize=1:quarantine_size_mb=32${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"

# The targets' scratch files, on a memory file system when there is one.
scratch_base=/dev/shm
[ -d "$scratch_base" ] || scratch_base="${TMPDIR:-/tmp}"
export LOUDMILL_FUZZ_SCRATCH="$scratch_base/loudmill-fuzz-$$"
trap 'rm -rf "$LOUDMILL_FUZZ_SCRATCH"' EXIT

status=0
for target in "${targets[@]}"; do
  name="${target#fuzz_}"
  corpus="$build/fuzz/corpus/$name"
  findings="$build/fuzz/findings/$name"
  work="$build/fuzz/work/$name"
  mkdir -p "$corpus" "$findings" "$work"
  seeds_of "$target"
  echo "== $target: $minutes min"
  # -jobs=1 runs the fuzzer in one child whose output goes to fuzz-0.log in
  # the working folder; the parent waits for it.
  (cd "$work" && rm -f fuzz-0.log &&
    "$build/fuzz/$target" -jobs=1 -workers=1 -max_total_time=$((minutes * 60)) \
      -max_len="$(max_len_of "$target")" -timeout=10 -rss_limit_mb=2048 \
      -dict="$root/tests/fuzz/$name.dict" -artifact_prefix="$findings/" -print_final_stats=1 \
      "$corpus" "${seeds[@]}" >/dev/null 2>&1) || true
  log="$work/fuzz-0.log"
  grep -E '^#[0-9]+[[:space:]]+(INITED|DONE)' "$log" | tail -n 2 || true
  grep -E '^stat::' "$log" || true
  # Keep only the inputs that add coverage, so the corpus does not pile up.
  merged="$corpus.merged"
  rm -rf "$merged" && mkdir -p "$merged"
  if "$build/fuzz/$target" -merge=1 -max_len="$(max_len_of "$target")" "$merged" "$corpus" \
    >"$work/merge.log" 2>&1; then
    rm -rf "$corpus" && mv "$merged" "$corpus"
  else
    rm -rf "$merged"
  fi
  echo "corpus: $(find "$corpus" -type f | wc -l) files, $(du -sk "$corpus" | cut -f1) KB"
  if compgen -G "$findings/*" >/dev/null; then
    echo "FINDINGS in $findings:"
    ls -l "$findings"
    grep -m1 -E 'ERROR: |FUZZ_CHECK|runtime error' "$log" || true
    status=1
  fi
done
exit $status
