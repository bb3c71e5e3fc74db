#!/usr/bin/env bash
# Album mode measured on real recordings, FFmpeg as the referee:
#   docs/album-measure.sh LOUDMILL ALBUM_DIR WORK_DIR
# ALBUM_DIR holds the album's tracks (e.g. the music that
# bench/real-recordings.sh cuts). For each format and level choice the batch
# mode converts the folder with --album; then each track's change (loudness
# for a target, the mean level for a boost) is measured on the decoded source
# and output, with the spread of those changes (the album's shape), the album
# played as one programme (all outputs concatenated, ebur128), the largest
# true peak and whether any decoded sample reached full scale. One line per
# case; the table in docs/album-mode.md was made by it.
set -euo pipefail
loudmill="$1"; album="$2"; work="$3"
mkdir -p "$work"

measure() { # file -> "lufs truepeak samplepeak meanlevel"
  ffmpeg -hide_banner -nostdin -nostats -i "$1" -af \
    "astats=measure_perchannel=none:measure_overall=Peak_level+RMS_level,ebur128=peak=true:dualmono=true" \
    -f null - 2>&1 | awk '
      /Peak level dB:/ {peak=$NF} /RMS level dB:/ {rms=$NF}
      /Summary:/ {s=1} s && /I:/ {lufs=$2} s && /Peak:/ {tp=$2}
      END {print lufs, tp, peak, rms}'
}

together() { # files... -> integrated loudness of them played one after another
  local args=() chain="" i=0
  for f in "$@"; do args+=(-i "$f"); chain+="[$i:a]aresample=48000,aformat=channel_layouts=stereo[a$i];"; i=$((i+1)); done
  local joined=""; for ((j=0;j<i;j++)); do joined+="[a$j]"; done
  ffmpeg -hide_banner -nostdin -nostats "${args[@]}" -filter_complex \
    "${chain}${joined}concat=n=$i:v=0:a=1,ebur128" -f null - 2>&1 |
    grep -A1 'Integrated loudness:' | awk '/I:/ {v=$2} END {print v}'
}

printf '%-6s %-10s %-28s %-10s %-9s %-8s %-6s\n' format mode "per-track change (dB)" spread album "max TP" "FS"
# FORMATS and MODES (modes separated by commas) narrow the table.
IFS=',' read -r -a modes <<<"${MODES:---loudness -16,--loudness -23,--volume 250 --clip limit,--volume 400 --clip lower}"
for format in ${FORMATS:-mp3 ogg m4a wav}; do
  for mode in "${modes[@]}"; do
    out="$work/$format-${mode// /_}"
    rm -rf "$out"; mkdir -p "$out"
    # shellcheck disable=SC2086
    HOME="$work/home" "$loudmill" --batch --defaults --quiet --album --format "$format" $mode \
      --output "$out" "$album" >/dev/null 2>&1 || true
    changes=(); outputs=(); maxtp=-99; fs=0
    for src in "$album"/*.wav; do
      name=$(basename "${src%.*}")
      o=$(ls "$out"/"$name".* 2>/dev/null | head -1)
      [ -n "$o" ] || { changes+=(missing); continue; }
      outputs+=("$o")
      read -r sl stp sp sm <<<"$(measure "$src")"
      read -r ol otp op om <<<"$(measure "$o")"
      if [[ "$mode" == --loudness* ]]; then c=$(echo "$ol - $sl" | bc -l); else c=$(echo "$om - $sm" | bc -l); fi
      changes+=("$(printf '%+.2f' "$c")")
      maxtp=$(echo "if ($otp > $maxtp) $otp else $maxtp" | bc -l)
      if [ "$(echo "$op >= -0.0001" | bc -l)" = 1 ]; then fs=$((fs+1)); fi
    done
    spread=$(printf '%s\n' "${changes[@]}" | grep -v missing | sort -g | awk 'NR==1{a=$1} {b=$1} END{printf "%.2f", b-a}')
    printf '%-6s %-10s %-28s %-10s %-9s %-8.2f %-6s\n' "$format" "$(echo "$mode" | awk '{print $2}')" \
      "${changes[*]}" "$spread" "$(together "${outputs[@]}")" "$maxtp" "$fs"
  done
done
