#!/usr/bin/env bash
# Makes the real recordings the modes case can run on instead of noise:
#   bench/real-recordings.sh DIR
# Four 60 s stereo 44.1 kHz 16-bit WAVs in DIR, cut from Debian packages:
#   mu_electro.wav     loud electronic game music (pushover-data, electro.ogg)
#   mu_castle.wav      quieter orchestral game music (pushover-data, castle.ogg)
#   sp_it_menardi.wav  Italian phone prompts, one voice (asterisk-prompt-it-menardi-wav)
#   sp_fr_armelle.wav  French phone prompts, one voice (asterisk-prompt-fr-armelle)
# The packages are fetched with apt-get download and unpacked with dpkg -x in
# a temporary folder: no root needed, nothing installed. The prompts are
# joined in name order until they fill 60 s; 8 kHz mono speech is resampled
# and up-mixed so that every file has the same shape as the music.
# When DIR already holds the four files nothing is fetched. Either way the
# files' duration, sample peak and integrated loudness are printed.
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 DIR" >&2
  exit 2
fi
dir="$1"
names=(mu_electro.wav mu_castle.wav sp_it_menardi.wav sp_fr_armelle.wav)
packages=(pushover-data asterisk-prompt-it-menardi-wav asterisk-prompt-fr-armelle)
seconds=60

for tool in ffmpeg ffprobe apt-get apt-cache dpkg; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is missing" >&2
    exit 2
  fi
done

complete() {
  local name
  for name in "${names[@]}"; do
    [ -s "$dir/$name" ] || return 1
  done
}

# The output flags every file shares: the shape of the synthetic inputs.
wav_flags=(-ar 44100 -ac 2 -c:a pcm_s16le -map_metadata -1 -fflags +bitexact)

cut_music() { # source start output
  ffmpeg -hide_banner -nostdin -loglevel error -y -ss "$2" -t "$seconds" -i "$1" \
    -vn "${wav_flags[@]}" "$3"
}

join_prompts() { # folder pattern output
  local list="$work/$(basename "$3").txt" total=0 file length
  : >"$list"
  # Name order keeps the run repeatable; a little over 60 s is enough.
  while IFS= read -r file; do
    length=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$file" || true)
    case "$length" in '' | N/A) continue ;; esac
    printf "file '%s'\n" "$file" >>"$list"
    total=$(awk -v a="$total" -v b="$length" 'BEGIN { print a + b }')
    if awk -v t="$total" -v s="$seconds" 'BEGIN { exit !(t > s + 1) }'; then
      break
    fi
  done < <(find "$1" -maxdepth 1 -type f -name "$2" | LC_ALL=C sort)
  if ! awk -v t="$total" -v s="$seconds" 'BEGIN { exit !(t >= s) }'; then
    echo "the prompts in $1 last only $total s" >&2
    return 1
  fi
  ffmpeg -hide_banner -nostdin -loglevel error -y -f concat -safe 0 -i "$list" \
    -t "$seconds" "${wav_flags[@]}" "$3"
}

if complete; then
  echo "real recordings already in $dir"
else
  for package in "${packages[@]}"; do
    if ! apt-cache show "$package" >/dev/null 2>&1; then
      echo "no package $package in the apt sources (run apt-get update?)" >&2
      exit 1
    fi
  done
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  # apt's download user may not be allowed into a private temporary folder.
  chmod 755 "$work"
  echo "fetching ${packages[*]}"
  if ! (cd "$work" && apt-get download "${packages[@]}" >"$work/apt.log" 2>&1); then
    cat "$work/apt.log" >&2
    exit 1
  fi
  for deb in "$work"/*.deb; do
    dpkg -x "$deb" "$work/root"
  done
  themes="$work/root/usr/share/pushover/themes"
  sounds="$work/root/usr/share/asterisk/sounds"
  mkdir -p "$work/out"
  # 20 s in: past the intros, into the full mix.
  cut_music "$themes/electro.ogg" 20 "$work/out/mu_electro.wav"
  cut_music "$themes/castle.ogg" 20 "$work/out/mu_castle.wav"
  join_prompts "$sounds/it_IT_f_Menardi" '*.wav' "$work/out/sp_it_menardi.wav"
  join_prompts "$sounds/fr" '*.gsm' "$work/out/sp_fr_armelle.wav"
  mkdir -p "$dir"
  for name in "${names[@]}"; do
    mv -f "$work/out/$name" "$dir/$name"
  done
  echo "made the real recordings in $dir"
fi

printf '%-18s %9s %13s %12s\n' file duration "sample peak" loudness
for name in "${names[@]}"; do
  path="$dir/$name"
  duration=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$path")
  summary=$(ffmpeg -hide_banner -nostdin -nostats -i "$path" -af ebur128=peak=sample \
    -f null - 2>&1 | sed -n '/Summary:/,$p')
  loudness=$(awk '$1 == "I:" { print $2 }' <<<"$summary")
  peak=$(awk '$1 == "Peak:" { print $2 }' <<<"$summary")
  printf '%-18s %7.2f s %8s dBFS %7s LUFS\n' "$name" "$duration" "$peak" "$loudness"
done
