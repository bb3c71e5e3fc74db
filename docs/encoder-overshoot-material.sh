#!/usr/bin/env bash
# The recordings docs/encoder-overshoot.py measures, made in DIR:
#   docs/encoder-overshoot-material.sh DIR
# The four of bench/real-recordings.sh (two music, two speech, 60 s stereo),
# the two speech ones again as mono (a mono voice is coded apart from a
# stereo one), and two more 60 s music cuts from pushover-data
# (themes/mechanic.ogg and themes/japanese.ogg from 20 s) and one minute of
# English speech (asterisk-core-sounds-en-g722, the prompts in name order, a
# 16 kHz recording). Fetched with apt-get download, unpacked with dpkg -x in
# a temporary folder: no root needed, nothing installed.
set -euo pipefail
dir=$1
here="$(cd "$(dirname "$0")" && pwd)"
"$here/../bench/real-recordings.sh" "$dir" >/dev/null
wav=(-ar 44100 -c:a pcm_s16le -map_metadata -1 -fflags +bitexact)
for name in sp_it_menardi sp_fr_armelle; do
  [ -s "$dir/${name}_mono.wav" ] ||
    ffmpeg -v error -nostdin -y -i "$dir/$name.wav" -ac 1 "${wav[@]}" "$dir/${name}_mono.wav"
done
if [ ! -s "$dir/mu_japanese.wav" ] || [ ! -s "$dir/sp_en_allison.wav" ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  chmod 755 "$work"
  (cd "$work" && apt-get download pushover-data asterisk-core-sounds-en-g722 >/dev/null 2>&1)
  for deb in "$work"/*.deb; do dpkg -x "$deb" "$work/root"; done
  themes="$work/root/usr/share/pushover/themes"
  for name in mechanic japanese; do
    ffmpeg -v error -nostdin -y -ss 20 -t 60 -i "$themes/$name.ogg" -ac 2 "${wav[@]}" \
      "$dir/mu_$name.wav"
  done
  list="$work/allison.txt"
  find "$work/root/usr/share/asterisk/sounds/en_US_f_Allison" -maxdepth 1 -name '*.g722' |
    LC_ALL=C sort | head -n 400 | sed "s/^/file '/; s/\$/'/" >"$list"
  ffmpeg -v error -nostdin -y -f concat -safe 0 -i "$list" -t 60 -ac 1 "${wav[@]}" \
    "$dir/sp_en_allison.wav"
fi
ls "$dir"
