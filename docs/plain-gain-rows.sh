#!/usr/bin/env bash
# The rows of plain gains (no limiter, no decode check) against their decoded
# outputs, FFmpeg as referee: every recording in DIR is measured as a listed
# file (`loudmill --analyse`), then converted by `loudmill --batch --json` in
# each lossy format at 150 % and at -23 LUFS. The encoder processes the run
# started are counted (strace: 1 = a plain gain, 2 or more = limiter and
# check), and the decoded change is measured to a hundredth (astats' RMS
# level for a boost, loudnorm's integrated loudness, dual mono, for a
# target) against the row's figure, with the decode's samples at full scale.
# Prints a Markdown table.
#
#   docs/plain-gain-rows.sh DIR [build/bin/loudmill]
set -euo pipefail
dir=$1
program=$(realpath "${2:-build/bin/loudmill}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CACHE_HOME="$work/cache" XDG_CONFIG_HOME="$work/config"
mkdir -p "$HOME"

levels() { # mean-level-dB loudness-LUFS full-scale-samples
  ffmpeg -hide_banner -nostats -nostdin -i "$1" -af \
    "astats=measure_perchannel=none:measure_overall=RMS_level+Peak_level,loudnorm=print_format=json:dual_mono=true" \
    -f null - 2>&1 | python3 -c '
import re, sys
log = sys.stdin.read()
rms = re.findall(r"RMS level dB: (\S+)", log)[-1]
peak = float(re.findall(r"Peak level dB: (\S+)", log)[-1])
lufs = re.findall(r"\"input_i\" : \"(\S+)\"", log)[-1]
print(rms, lufs, 1 if peak >= -0.00013 else 0)'
}

"$program" --analyse --defaults "$dir"/*.wav >/dev/null
echo "| File | Format | Mode | Encoder runs | Row | Decoded change | Row − decoded | Full-scale samples |"
echo "|---|---|---|---|---|---|---|---|"
for source in "$dir"/*.wav; do
  read -r mean_before lufs_before _ < <(levels "$source")
  for format in mp3 ogg opus m4a ac3 wma; do
    for mode in "--volume 150" "--loudness -23"; do
      out="$work/out"
      rm -rf "$out"
      # shellcheck disable=SC2086
      record=$(strace -f -qq -e trace=execve -o "$work/trace" "$program" --batch --defaults \
        --json --format "$format" $mode --output "$out" "$source" 2>/dev/null)
      runs=$(grep -c 'execve(".*/ffmpeg"' "$work/trace" || true)
      read -r mean_after lufs_after full < <(levels "$out"/*)
      python3 - "$(basename "$source")" "$format" "$mode" "$runs" "$record" "$mean_before" \
        "$lufs_before" "$mean_after" "$lufs_after" "$full" <<'PY'
import json, sys
name, fmt, mode, runs, record, mb, lb, ma, la, full = sys.argv[1:]
row = json.loads(record)
decoded = float(la) - float(lb) if "loudness" in mode else float(ma) - float(mb)
figure = row["gain_measured_db"]
print(f"| {name} | {fmt} | {mode.replace('--', '')} | {runs} | {row['text']} | {decoded:+.2f} | "
      f"{figure - decoded:+.2f} | {full} |")
PY
    done
  done
done
