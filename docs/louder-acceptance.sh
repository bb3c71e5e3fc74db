#!/bin/bash
# The boost as users get it: every recording given is run through the
# program's batch mode with its defaults (250 %, "Limit the peaks") in each
# format, and then at -16 LUFS; FFmpeg decodes each output and measures it.
#
#   docs/louder-acceptance.sh LOUDMILL FILE...    # prints a Markdown table
#
# Per file and format: the mean level's gain over the source (volumedetect),
# the decoded sample peak and whether any sample reaches full scale (float
# decode, >= 32767.5/32768), and for the loudness target the integrated
# loudness and true peak after decoding (ebur128) with the row's status. HOME and the XDG folders point at a temporary folder, so
# no stored setting is read or written. File names travel as arguments only.
set -eu
loudmill=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
    XDG_CACHE_HOME="$work/cache" XDG_STATE_HOME="$work/state" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME" \
    "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

mean() { ffmpeg -hide_banner -nostdin -nostats -i "$1" -af volumedetect -f null - 2>&1 |
    sed -n 's/.*mean_volume: \(-*[0-9.]*\) dB/\1/p'; }
peak() { ffmpeg -hide_banner -nostdin -nostats -i "$1" -af \
    astats=measure_perchannel=none:measure_overall=Peak_level -f null - 2>&1 |
    sed -n 's/.*Peak level dB: \(-*[0-9.a-z]*\)/\1/p' | tail -1; }
r128() { ffmpeg -hide_banner -nostdin -nostats -i "$1" -af ebur128=peak=true:dualmono=true:framelog=verbose \
    -f null - 2>&1 | awk '/Summary:/{s=1} s&&/ I:/{i=$2} s&&/Peak:/{p=$2} END{print i, p}'; }

echo "| Recording | Format | 250 %: gain (dB) | decoded peak (dBFS) | full scale | -16 LUFS: result | true peak (dBTP) | -16 LUFS status |"
echo "|---|---|---|---|---|---|---|---|"
for source in "$@"; do
    name=$(basename "$source")
    src_mean=$(mean "$source")
    for format in mp3 ogg opus m4a aac ac3 wma wav flac; do
        out="$work/out-$format"
        rm -rf "$out" && mkdir -p "$out"
        "$loudmill" --batch --defaults --format "$format" --output "$out" -- "$source" \
            >/dev/null 2>&1 || true
        made=$(find "$out" -type f | head -1)
        gain="failed" pk="—" full="—"
        if [ -n "$made" ]; then
            gain=$(awk -v a="$(mean "$made")" -v b="$src_mean" 'BEGIN{printf "%+.1f", a-b}')
            pk=$(peak "$made")
            full=$(awk -v p="$pk" 'BEGIN{print (p+0 >= -0.00013) ? "**yes**" : "no"}')
        fi
        rm -rf "$out" && mkdir -p "$out"
        status=$("$loudmill" --batch --defaults --format "$format" --loudness -16 --output "$out" \
            -- "$source" 2>/dev/null | cut -f1 || true)
        made=$(find "$out" -type f | head -1)
        lufs="failed" tp="—"
        if [ -n "$made" ]; then
            read -r lufs tp < <(r128 "$made")
        fi
        echo "| $name | $format | $gain | $pk | $full | $lufs | $tp | $status |"
    done
done
