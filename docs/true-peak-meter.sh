#!/usr/bin/env bash
# Prints the table in docs/true-peak-meter.md: the program's true-peak meter
# against ebur128 and a reference, on the four real recordings of
# bench/real-recordings.sh and the speech recording of the tests, as they are
# and raised by 8 dB through the limiter at -1 dBFS into four lossy formats
# (the encoders' own overshoot between the samples is what the meter must
# catch).
#
#   docs/true-peak-meter.sh [BUILD_DIR]     (default: build)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
cmake --build "$build" --target loudmill_true_peak_bench -j2 > /dev/null
encoder="$build/bin/ffmpeg/ffmpeg"
real="$build/bench-real"
[ -f "$real/mu_electro.wav" ] || "$root/bench/real-recordings.sh" "$real" > /dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

sources=("$real"/mu_*.wav "$real"/sp_*.wav "$root/tests/assets/speech-allison-16k.wav")
outputs=()
for source in "${sources[@]}"; do
  name="$(basename "$source" .wav)"
  for format in mp3 ogg opus m4a; do
    codec=()
    [ "$format" = ogg ] && codec=(-c:a libvorbis)
    out="$work/$name +8 dB.$format"
    "$encoder" -hide_banner -nostdin -v error -i "$source" \
      -af "volume=8dB,alimiter=limit=0.891:level=false:latency=1:attack=10:release=100" \
      "${codec[@]}" "$out"
    outputs+=("$out")
  done
done
"$build/bin/loudmill_true_peak_bench" --rounds 3 "${sources[@]}" "${outputs[@]}"
