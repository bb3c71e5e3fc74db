#!/bin/sh
# Draws docs/clipping.png: one short recording as it is, boosted to 250 % with
# "Let it clip" and boosted to 250 % with "Limit the peaks", each turned into
# an MP3 the way Loudmill does it for MP3 output and drawn from its decode.
#
# Needs the Debian packages ffmpeg, sox and espeak-ng, and fonts-dejavu-core
# for the captions; without that font it writes three separate pictures
# (docs/clipping-before.png, docs/clipping-let-clip.png,
# docs/clipping-limit.png) whose names say what they show.
#
# The encoder arguments below are the ones src/engine/levels/Loudness.cpp makes:
# LetClipArguments(250) is "-vol 640" (256 is the unchanged level), and
# LimitArguments(2.5, -5) is the volume filter followed by alimiter with the
# MP3 ceiling of src/engine (the codec facts) (-5 dBFS, 10^(-5/20) = 0.562).
# Keep them in step when those change.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/docs"
ffmpeg=${FFMPEG:-/usr/bin/ffmpeg}
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
width=1200
height=180

for tool in "$ffmpeg" sox espeak-ng; do
    command -v "$tool" >/dev/null 2>&1 || {
        echo "missing: $tool (apt-get install ffmpeg sox espeak-ng)" >&2
        exit 1
    }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# The recording: a voice over a quiet held chord, like the start of a podcast
# episode, its highest sample at -2 dBFS.
espeak-ng -s 150 -w voice.wav \
    "Welcome back to the garden hour. Today we plant tomatoes, and talk about the rain."
seconds=$(soxi -D voice.wav)
sox -n -r 22050 -c 1 -b 16 chord.wav synth "$seconds" \
    pluck C3 pluck E3 pluck G3 pluck C4 fade 0 "$seconds" 1.5 gain -n -20
sox -m voice.wav chord.wav -b 16 recording.wav gain -n -2

encode() { # name, encoder arguments...
    name=$1
    shift
    "$ffmpeg" -hide_banner -loglevel error -nostdin -y -i recording.wav "$@" \
        -codec:a libmp3lame -b:a 192k "$name.mp3"
    # Decoded as float, so what an MP3 carries past full scale is drawn at
    # full scale instead of wrapping round.
    "$ffmpeg" -hide_banner -loglevel error -nostdin -y -i "$name.mp3" -c:a pcm_f32le "$name.wav"
}

peak_db() {
    "$ffmpeg" -hide_banner -nostdin -nostats -i "$1" \
        -af astats=measure_perchannel=none:measure_overall=Peak_level -f null - 2>&1 |
        sed -n 's/.*Peak level dB: *//p' | tail -n 1 | awk '{ printf "%.1f", $1 }'
}

# Samples at or past full scale once the decode is written as 16-bit PCM.
clipped_samples() {
    "$ffmpeg" -hide_banner -loglevel error -nostdin -y -i "$1" -c:a pcm_s16le -f s16le - |
        od -An -v -td2 -w2 | awk '$1 >= 32767 || $1 <= -32768 { n++ } END { print n + 0 }'
}

cp recording.wav before.wav
encode let-clip -vol 640
encode limit -af "volume=2.5,alimiter=limit=0.562:level=false:latency=1"

caption_before="Before: the recording, highest peak $(peak_db before.wav) dBFS"
caption_clip="250 %, Let it clip (-vol 640): $(clipped_samples let-clip.wav) samples cut flat at full scale"
caption_limit="250 %, Limit the peaks (alimiter, MP3 ceiling -5 dBFS): highest peak $(peak_db limit.wav) dBFS, none cut"

wave() { # input, output picture, caption
    if [ -r "$font" ]; then
        # drawtext reads ':' and '%' itself; the caption goes through a file.
        printf '%s' "$3" >"$2.txt"
        caption=",pad=iw:ih+30:0:30:white,drawtext=fontfile=$font:textfile=$2.txt:expansion=none:x=10:y=7:fontsize=17:fontcolor=black"
    else
        caption=
    fi
    # The wave is drawn on a transparent picture; white goes behind it, and a
    # red line marks full scale at the top and the bottom.
    "$ffmpeg" -hide_banner -loglevel error -nostdin -y -i "$1" -filter_complex \
        "color=white:s=${width}x${height}[paper];[0:a]aformat=channel_layouts=mono,showwavespic=s=${width}x${height}:colors=0x1f5fa8:draw=full:filter=peak[wave];[paper][wave]overlay=format=auto,drawbox=x=0:y=0:w=iw:h=1:color=0xc03030:t=fill,drawbox=x=0:y=ih-1:w=iw:h=1:color=0xc03030:t=fill$caption" \
        -frames:v 1 "$2"
}

if [ -r "$font" ]; then
    wave before.wav 1.png "$caption_before"
    wave let-clip.wav 2.png "$caption_clip"
    wave limit.wav 3.png "$caption_limit"
    "$ffmpeg" -hide_banner -loglevel error -nostdin -y -i 1.png -i 2.png -i 3.png \
        -filter_complex "[0][1][2]vstack=inputs=3,format=rgb24" -frames:v 1 "$out/clipping.png"
    echo "wrote $out/clipping.png"
else
    echo "no $font: writing one picture per panel, without captions" >&2
    wave before.wav "$out/clipping-before.png" ""
    wave let-clip.wav "$out/clipping-let-clip.png" ""
    wave limit.wav "$out/clipping-limit.png" ""
    echo "$caption_before"
    echo "$caption_clip"
    echo "$caption_limit"
fi
