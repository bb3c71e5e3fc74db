#!/usr/bin/env bash
# Synthesizes the completion sound sound/music-box-big-daddy.wav: a short
# music-box tune, each note a bell-like tone (a fundamental with two quieter,
# faster-dying overtones) that decays quickly, on a rising motif that settles
# on a C major chord. 16-bit PCM, mono, 22050 Hz. The WAV is committed, so
# building never needs this script.
# Needs sox (Debian package sox).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
out="$root/sound/music-box-big-daddy.wav"
rate=22050

command -v sox >/dev/null || {
  echo "sox not found: apt-get install sox" >&2
  exit 1
}

work="$(mktemp -d)"
trap 'rm -rf -- "$work"' EXIT

# One note: start time (s), frequency (Hz), decay time (s), level (0..1).
# The decay time is how long the tone takes to fall by 100 dB; the last chord
# rings longer than the run of the melody.
notes=(
  "0.00 1046.50 2.0 0.80"   # C6
  "0.18 1318.51 2.0 0.75"   # E6
  "0.36 1567.98 2.0 0.75"   # G6
  "0.54 2093.00 2.0 0.80"   # C7
  "0.84 1975.53 2.0 0.65"   # B6
  "1.02 1567.98 2.0 0.65"   # G6
  "1.20 2349.32 2.0 0.75"   # D7
  "1.56 2093.00 4.0 0.85"   # C7, the last chord
  "1.56 1318.51 4.0 0.55"   # E6
  "1.56 783.99  4.0 0.55"   # G5
)

calc() { awk "BEGIN { printf \"%.4f\", $1 }"; }

# One partial of a note: file, frequency, length, volume, note length. sox's
# logarithmic fade falls by a constant number of decibels per second: the
# exponential decay of a plucked tine.
partial() {
  sox -R -n -r "$rate" -c 1 -b 16 "$1" synth "$3" sine "$2" \
    fade l 0.003 "$3" "$(calc "$3 - 0.003")" vol "$4" pad 0 "$(calc "$5 - $3")"
}

parts=()
i=0
for n in "${notes[@]}"; do
  read -r start freq decay level <<<"$n"
  base="$work/n$i"
  # The overtones die faster than the fundamental, which is what makes the
  # tone sound like a bell and not a beep.
  partial "$base-a.wav" "$freq" "$decay" 1.0 "$decay"
  partial "$base-b.wav" "$(calc "$freq * 2.0")" "$(calc "$decay * 0.4")" 0.30 "$decay"
  partial "$base-c.wav" "$(calc "$freq * 4.2")" "$(calc "$decay * 0.15")" 0.12 "$decay"
  sox -R -m "$base-a.wav" "$base-b.wav" "$base-c.wav" "$base.wav" vol "$(calc "$level * 3")" \
    pad "$start" 0
  parts+=(-v 0.4 "$base.wav")
  i=$((i + 1))
done

mkdir -p "$(dirname "$out")"
# Mix, add a little room, let the tail fade out and level to -1 dBFS.
sox -R -m "${parts[@]}" -r "$rate" -c 1 -b 16 -e signed-integer "$out" \
  reverb 25 50 60 100 10 0 fade t 0 3.6 0.6 gain -n -1 trim 0 3.6
soxi "$out"
