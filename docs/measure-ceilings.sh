#!/bin/bash
# Measures, on real recordings, how loud each output format can be limited
# before its encoder's own overshoot puts samples at full scale after decoding.
#
#   docs/measure-ceilings.sh ceilings  OUT.tsv FILE...   lossy ceilings (default set below)
#   docs/measure-ceilings.sh truepeak  OUT.tsv FILE...   WAV/FLAC: 4x oversampled limiter vs true peak
#   docs/measure-ceilings.sh gain      OUT.tsv FILE...   mean level gain at the ceilings in CEILINGS
#
# Environment: FFMPEG (default: ffmpeg on PATH, else build/bin/ffmpeg/ffmpeg),
# JOBS (parallel jobs, default 2), FORMATS, BITRATES, BOOSTS (percent), ATTACK,
# RELEASE, LOWEST (lowest ceiling tried, dB), CEILINGS ("fmt:dB fmt:dB ..." for gain).
#
# The limiter is the one the program runs:
#   volume=B,alimiter=limit=L:attack=17:release=100:level=false:latency=1
# with L written to three decimals as the program writes it. "Safe" means:
# decoded by FFmpeg's own (float) decoder, the largest |sample| stays below
# 32767.5/32768 (-0.00013 dBFS), i.e. no sample would become full scale in a
# 16-bit decode. The search starts at -0.5 dBFS; after an unsafe try it lowers
# the ceiling by 0.5 dB plus the measured overshoot rounded down to 0.5 dB
# (what a decode-and-retry would do), down to LOWEST.
#
# File names travel as arguments only (xargs -0 to this same script); nothing
# is evaluated.
set -u
set -o pipefail

if [ -z "${FFMPEG:-}" ]; then
    if command -v ffmpeg >/dev/null; then FFMPEG=$(command -v ffmpeg)
    else FFMPEG="$(dirname "$0")/../build/bin/ffmpeg/ffmpeg"; fi
fi
JOBS=${JOBS:-2}
FORMATS=${FORMATS:-"mp3 ogg opus m4a aac ac3 wma"}
BITRATES=${BITRATES:-"32 64 96 128 192 320"}
BOOSTS=${BOOSTS:-"250 400"}
ATTACK=${ATTACK:-17}
RELEASE=${RELEASE:-100}
LOWEST=${LOWEST:--12}

codec_of() {
    case $1 in
        mp3) echo libmp3lame ;; ogg) echo libvorbis ;; opus) echo libopus ;;
        m4a|aac) echo aac ;; ac3) echo ac3 ;; wma) echo wmav2 ;;
        wav) echo pcm_s16le ;; flac) echo flac ;;
    esac
}

linear3() { awk -v d="$1" 'BEGIN { printf "%.3f", 10 ^ (d / 20) }'; }

# Largest |sample| in dBFS of the decoded file (float decoders keep overs).
decoded_peak() {
    "$FFMPEG" -nostdin -hide_banner -i "$1" \
        -af astats=measure_perchannel=none:measure_overall=Peak_level -f null - 2>&1 |
        awk '/Peak level dB:/ { p = $NF } END { print (p == "" ? "nan" : p) }'
}

mean_volume() {
    "$FFMPEG" -nostdin -hide_banner -i "$1" -af volumedetect -f null - 2>&1 |
        awk '/mean_volume:/ { m = $(NF-1) } END { print m }'
}

# encode IN FMT BITRATE BOOST CEILING OUT -> exit status of ffmpeg
encode() {
    local in=$1 fmt=$2 br=$3 boost=$4 ceil=$5 out=$6
    local chain
    chain="volume=$(awk -v b="$boost" 'BEGIN { printf "%.2f", b / 100 }'),alimiter=limit=$(linear3 "$ceil"):attack=$ATTACK:release=$RELEASE:level=false:latency=1"
    local args=(-nostdin -v error -y -i "$in" -vn -af "$chain" -c:a "$(codec_of "$fmt")")
    [ "$br" != "-" ] && args+=(-b:a "${br}k")
    [ "$fmt" = opus ] && args+=(-ar 48000)
    "$FFMPEG" "${args[@]}" "$out" 2>"$out.err"
}

# One (file, format, bitrate, boost) search; prints one TSV line.
one_ceiling() {
    local in=$1 fmt=$2 br=$3 boost=$4
    local tmp; tmp=$(mktemp -d)
    local out="$tmp/o.$fmt" ceil=-0.5 tries=0 peak
    while :; do
        tries=$((tries + 1))
        if ! encode "$in" "$fmt" "$br" "$boost" "$ceil" "$out"; then
            printf '%s\t%s\t%s\t%s\trefused\t%s\t%s\n' "$(basename "$in")" "$fmt" "$br" "$boost" \
                "$(head -c 120 "$out.err" | tr '\n\t' '  ')" "$tries"
            rm -rf "$tmp"; return
        fi
        peak=$(decoded_peak "$out")
        if awk -v p="$peak" 'BEGIN { exit !(p < -0.00013) }'; then break; fi
        local next
        next=$(awk -v c="$ceil" -v p="$peak" -v lo="$LOWEST" 'BEGIN {
            s = int(p * 2) / 2; n = c - 0.5 - s; if (n < lo) n = lo - 1; printf "%.1f", n }')
        if awk -v n="$next" -v lo="$LOWEST" 'BEGIN { exit !(n < lo) }'; then ceil="<$LOWEST"; break; fi
        ceil=$next
    done
    printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$(basename "$in")" "$fmt" "$br" "$boost" "$ceil" "$peak" "$tries"
    rm -rf "$tmp"
}

# WAV/FLAC: plain limiter at -1.0 against a 4x oversampled one at -1.2: true
# peak (ebur128) and sample peak of the 16-bit output.
one_truepeak() {
    local in=$1 fmt=$2 boost=$3
    local tmp; tmp=$(mktemp -d)
    local rate; rate=$("${FFMPEG%ffmpeg}ffprobe" -v error -select_streams a:0 -show_entries stream=sample_rate -of csv=p=0 "$in" 2>/dev/null)
    [ -z "$rate" ] && rate=44100
    local vol; vol=$(awk -v b="$boost" 'BEGIN { printf "%.2f", b / 100 }')
    local lim="attack=$ATTACK:release=$RELEASE:level=false:latency=1"
    local name chain
    for name in plain-1.0 os4-1.2; do
        if [ "$name" = plain-1.0 ]; then chain="volume=$vol,alimiter=limit=$(linear3 -1.0):$lim"
        else chain="volume=$vol,aresample=$((rate * 4)),alimiter=limit=$(linear3 -1.2):$lim,aresample=$rate"; fi
        "$FFMPEG" -nostdin -v error -y -i "$in" -vn -af "$chain" -c:a "$(codec_of "$fmt")" -sample_fmt s16 "$tmp/o.$fmt" || continue
        local tp sp mean
        tp=$("$FFMPEG" -nostdin -hide_banner -i "$tmp/o.$fmt" -af ebur128=peak=true:framelog=verbose -f null - 2>&1 |
            awk '/True peak:/ { t = 1 } t && /Peak:/ { p = $2 } END { print p }')
        sp=$(decoded_peak "$tmp/o.$fmt")
        mean=$(mean_volume "$tmp/o.$fmt")
        printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$(basename "$in")" "$fmt" "$boost" "$name" "$tp" "$sp" "$mean"
    done
    rm -rf "$tmp"
}

# Mean level gain (volumedetect, output against source) at a given ceiling.
one_gain() {
    local in=$1 fmt=$2 br=$3 boost=$4 ceil=$5
    local tmp; tmp=$(mktemp -d)
    local out="$tmp/o.$fmt"
    if [ "$fmt" = wav ] || [ "$fmt" = flac ]; then
        local rate; rate=$("${FFMPEG%ffmpeg}ffprobe" -v error -select_streams a:0 -show_entries stream=sample_rate -of csv=p=0 "$in")
        "$FFMPEG" -nostdin -v error -y -i "$in" -af "volume=$(awk -v b="$boost" 'BEGIN { printf "%.2f", b / 100 }'),aresample=$((rate * 4)),alimiter=limit=$(linear3 "$ceil"):attack=$ATTACK:release=$RELEASE:level=false:latency=1,aresample=$rate" \
            -c:a "$(codec_of "$fmt")" -sample_fmt s16 "$out"
    else
        encode "$in" "$fmt" "$br" "$boost" "$ceil" "$out"
    fi
    local src dst peak
    src=$(mean_volume "$in"); dst=$(mean_volume "$out"); peak=$(decoded_peak "$out")
    printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$(basename "$in")" "$fmt" "$br" "$boost" "$ceil" "$src" "$dst" \
        "$(awk -v a="$src" -v b="$dst" 'BEGIN { printf "%+.2f", b - a }')" "$peak"
    rm -rf "$tmp"
}

case ${1:-} in
    --one-ceiling) shift; one_ceiling "$@"; exit ;;
    --one-truepeak) shift; one_truepeak "$@"; exit ;;
    --one-gain) shift; one_gain "$@"; exit ;;
esac

mode=${1:?mode: ceilings | truepeak | gain}; out=${2:?output TSV}; shift 2
[ $# -gt 0 ] || { echo "no input files" >&2; exit 2; }
self=$(readlink -f "$0")

jobs_list() {
    local f fmt br boost pair
    for f in "$@"; do f=$(readlink -f "$f")
        case $mode in
            ceilings)
                for fmt in $FORMATS; do for br in $BITRATES; do for boost in $BOOSTS; do
                    local b=$br; [ "$fmt" = opus ] && [ "$br" = 320 ] && b=256
                    printf '%s\0' --one-ceiling "$f" "$fmt" "$b" "$boost"
                done; done; done ;;
            truepeak)
                for fmt in wav flac; do for boost in $BOOSTS; do
                    printf '%s\0' --one-truepeak "$f" "$fmt" "$boost"
                done; done ;;
            gain)
                for pair in ${CEILINGS:?set CEILINGS}; do for boost in $BOOSTS; do
                    printf '%s\0' --one-gain "$f" "${pair%%:*}" "${BITRATE:-128}" "$boost" "${pair#*:}"
                done; done ;;
        esac
    done
}
case $mode in ceilings) n=5 ;; truepeak) n=4 ;; gain) n=6 ;; *) echo "unknown mode" >&2; exit 2 ;; esac
jobs_list "$@" | xargs -0 -n "$n" -P "$JOBS" "$self" >"$out"
sort -o "$out" "$out"
