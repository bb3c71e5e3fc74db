#!/usr/bin/env bash
# The Change column's prediction against what the output measures, on real
# recordings: for every file, format and mode, `loudmill --analyse --json`
# says what the options will do, `loudmill --batch` does it, and FFmpeg's
# ebur128 (dual mono for a mono file, as the program measures) reads the
# source and the output. Prints the Markdown table of docs/prediction.md.
#
#   docs/prediction-measure.sh DIR_OF_RECORDINGS [build/bin/loudmill]
#
# Runs with a throwaway HOME: no stored option or cache of yours is used.
set -euo pipefail
dir=$1
program=$(realpath "${2:-build/bin/loudmill}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CACHE_HOME="$work/cache" XDG_CONFIG_HOME="$work/config"
mkdir -p "$HOME"

lufs() {
  ffmpeg -hide_banner -nostats -i "$1" -af ebur128=dualmono=true -f null - 2>&1 |
    awk '/Summary:/ {s=1} s && /I:/ {print $2; exit}'
}

echo "| File | Format | Mode | Predicted | Measured | Predicted − measured |"
echo "|---|---|---|---|---|---|"
for source in "$dir"/*; do
  before=$(lufs "$source")
  for format in mp3 ogg opus m4a wav; do
    for mode in "--volume 250" "--loudness -16"; do
      # shellcheck disable=SC2086
      predicted=$("$program" --analyse --defaults --json --format "$format" $mode "$source" |
        python3 -c 'import json,sys; print(json.load(sys.stdin)["change_db"])')
      out="$work/out"
      rm -rf "$out"
      # shellcheck disable=SC2086
      "$program" --batch --defaults --quiet --format "$format" $mode --output "$out" "$source" 2>/dev/null
      after=$(lufs "$out"/*)
      python3 - "$(basename "$source")" "$format" "$mode" "$predicted" "$before" "$after" <<'PY'
import sys
name, fmt, mode, predicted, before, after = sys.argv[1:]
measured = float(after) - float(before)
print(f"| {name} | {fmt} | {mode.replace('--', '')} | {float(predicted):+.1f} | {measured:+.1f} | {float(predicted) - measured:+.1f} |")
PY
    done
  done
done
