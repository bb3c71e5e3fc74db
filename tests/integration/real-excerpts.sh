#!/usr/bin/env bash
# Cuts the short real excerpts the real-recordings test runs on:
#   real-excerpts.sh DIR
# bench/real-recordings.sh fetches four 60 s recordings from Debian packages
# into DIR/full (once: the build folder keeps them); from each, 5 s are cut
# where the material is at its densest (music) or where words follow each
# other (speech), as 16-bit stereo WAV at 44.1 kHz.
# Exit 0: the excerpts are in DIR. Exit 77: apt knows none of the packages
# (no Debian sources at all), so there is nothing to fetch. Any other
# failure, a failed download included, exits 1 and says why.
set -euo pipefail
dir="$1"
here="$(cd "$(dirname "$0")" && pwd)"
names=(mu_electro mu_castle sp_it_menardi sp_fr_armelle)
starts=(24 30 5 12)

# The formats' test entries start together: one fetches, the others wait.
mkdir -p "$dir"
exec 9>"$dir/.lock"
flock 9

complete() {
  local name
  for name in "${names[@]}"; do
    [ -s "$dir/$name.wav" ] || return 1
  done
}
complete && exit 0

if ! command -v apt-cache >/dev/null ||
  ! apt-cache show pushover-data asterisk-prompt-it-menardi-wav asterisk-prompt-fr-armelle \
    >/dev/null 2>&1; then
  echo "the packages with the recordings are not in the apt sources" >&2
  exit 77
fi
mkdir -p "$dir/full"
if ! "$here/../../bench/real-recordings.sh" "$dir/full" >&2; then
  echo "the recordings could not be fetched" >&2
  exit 1
fi
for i in "${!names[@]}"; do
  ffmpeg -hide_banner -nostdin -loglevel error -y -ss "${starts[$i]}" -t 5 \
    -i "$dir/full/${names[$i]}.wav" -c:a pcm_s16le -map_metadata -1 -fflags +bitexact -f wav \
    "$dir/${names[$i]}.wav.part"
  mv -f "$dir/${names[$i]}.wav.part" "$dir/${names[$i]}.wav"
done
