#!/usr/bin/env bash
# Runs the batch mode over real recordings in every lossy format and the
# level modes, then measures each decoded output against its source.
#   table.sh LOUDMILL REAL_DIR OUT_DIR [formats...]
set -uo pipefail
prog="$1"; real="$2"; out="$3"; shift 3
formats=("${@:-mp3 m4a ogg opus wma ac3 wav}")
[ $# -gt 0 ] && formats=("$@") || formats=(mp3 m4a ogg opus wma ac3 wav)
here="$(cd "$(dirname "$0")" && pwd)"
home=$(mktemp -d)
modes=("lower100:--clip lower --volume 100" "lower250:--clip lower --volume 250"
       "limit150:--volume 150" "limit250:--volume 250" "lufs16:--loudness -16")
printf "%-18s %-5s %-9s %7s %7s %6s %6s %5s %5s  %s\n" file fmt mode I_src I_out dI TP FS spread status
for f in "$real"/*.wav "$real"/*.m4a; do
  for fmt in "${formats[@]}"; do
    for m in "${modes[@]}"; do
      name=${m%%:*}; args=${m#*:}
      dir="$out/$name-$fmt"; mkdir -p "$dir"; rm -f "$dir"/*
      status=$(HOME=$home XDG_CONFIG_HOME=$home/c XDG_CACHE_HOME=$home/k XDG_DATA_HOME=$home/d \
        "$prog" --batch --defaults --format "$fmt" $args --output "$dir" "$f" 2>/dev/null | tail -n +1 | grep -v '^$' | head -1 | cut -f1)
      o=$(ls "$dir"/* 2>/dev/null | head -1)
      [ -n "$o" ] || { echo "$(basename "$f") $fmt $name NO OUTPUT: $status"; continue; }
      printf "%-18s %-5s %-9s %s  %s\n" "$(basename "$f")" "$fmt" "$name" "$(python3 "$here/level-truth-measure.py" "$f" "$o")" "$status"
    done
  done
done
