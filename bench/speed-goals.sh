#!/usr/bin/env bash
# Two of the speed goals, measured in CPU time (user + system of the whole
# process tree, /usr/bin/time), which a machine shared with other work
# disturbs far less than the wall clock; the wall clock is printed too.
#   bench/speed-goals.sh [ROUNDS]      (default 5; BUILD_DIR as for run.sh)
# (a) -16 LUFS on files measured when listed (the cache filled first by
#     `loudmill --analyse`) against a plain encode (100 %, Let it clip), both
#     through the batch mode, one file at a time, to MP3; goal <= 1.15x.
# (b) the listing's measurement (`loudmill --analyse`, an empty cache, the
#     automatic files at once) against a plain `ffmpeg -af ebur128 -f null -`
#     loop over the same files at the same parallelism (xargs -P); goal: at
#     least as many files per second.
# The inputs are bench/real-recordings.sh's four recordings as WAV, and the
# same as 128 kbit/s MP3 for (b), where decoding is part of the work.
# Each round runs the two sides of a goal back to back, in turns; the
# figure is the median of the per-round ratios.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
rounds="${1:-5}"
program="$build/bin/loudmill"
real="$build/bench-real"
"$root/bench/real-recordings.sh" "$real" >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CACHE_HOME="$work/cache" XDG_CONFIG_HOME="$work/config"
mkdir -p "$HOME" "$work/mp3"
wavs=("$real"/*.wav)
for wav in "${wavs[@]}"; do
  ffmpeg -v error -nostdin -y -i "$wav" -c:a libmp3lame -b:a 128k "$work/mp3/$(basename "$wav" .wav).mp3"
done
mixed=("${wavs[@]}" "$work"/mp3/*.mp3)
cores=$(nproc)

# cpu-seconds wall-seconds of one command (its children included)
measure() {
  /usr/bin/time -f "%U %S %e" -o "$work/time" "$@" >/dev/null 2>&1 || true
  awk '{ printf "%.3f %.3f\n", $1 + $2, $3 }' "$work/time"
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
"$program" --analyse --defaults "${wavs[@]}" >/dev/null
batch=("$program" --batch --defaults --quiet --jobs 1 --format mp3 --output "$work/out")
: >"$work/a"
for ((round = 1; round <= rounds; round++)); do
  rm -rf "$work/out"
  plain=$(measure "${batch[@]}" --volume 100 --clip clip "${wavs[@]}")
  rm -rf "$work/out"
  target=$(measure "${batch[@]}" --loudness -16 "${wavs[@]}")
  echo "(a) round $round: plain $plain, -16 LUFS $target (cpu s, wall s)"
  awk -v p="$plain" -v t="$target" 'BEGIN { split(p, a, " "); split(t, b, " ");
    printf "%.4f %.4f\n", b[1] / a[1], b[2] / a[2] }' >>"$work/a"
done
echo "(a) -16 LUFS / plain encode, median: CPU $(cut -d' ' -f1 "$work/a" | median)x," \
  "wall $(cut -d' ' -f2 "$work/a" | median)x (goal <= 1.15, CPU)"

: >"$work/b"
files=${#mixed[@]}
for ((round = 1; round <= rounds; round++)); do
  rm -rf "$XDG_CACHE_HOME"
  ours=$(measure "$program" --analyse --defaults "${mixed[@]}")
  loop=$(measure sh -c 'printf "%s\0" "$@" | xargs -0 -n1 -P"$0" sh -c \
    "ffmpeg -nostdin -hide_banner -nostats -i \"\$0\" -af ebur128 -f null - 2>/dev/null"' \
    "$cores" "${mixed[@]}")
  # The same loop with ebur128's true peak: what the listing measures too.
  peaks=$(measure sh -c 'printf "%s\0" "$@" | xargs -0 -n1 -P"$0" sh -c \
    "ffmpeg -nostdin -hide_banner -nostats -i \"\$0\" -af ebur128=peak=true -f null - 2>/dev/null"' \
    "$cores" "${mixed[@]}")
  echo "(b) round $round: loudmill --analyse $ours, ebur128 loop $loop," \
    "ebur128=peak=true loop $peaks (cpu s, wall s; $files files, $cores at once)"
  awk -v o="$ours" -v l="$loop" -v p="$peaks" -v n="$files" 'BEGIN { split(o, a, " ");
    split(l, b, " "); split(p, c, " ");
    printf "%.4f %.4f %.3f %.3f %.4f\n", b[1] / a[1], b[2] / a[2], n / a[2], n / b[2], c[1] / a[1] }' \
    >>"$work/b"
done
echo "(b) files per second, median: loudmill $(cut -d' ' -f3 "$work/b" | median)," \
  "ebur128 loop $(cut -d' ' -f4 "$work/b" | median) (wall)"
echo "(b) ebur128 loop / loudmill, median: CPU $(cut -d' ' -f1 "$work/b" | median)x," \
  "wall $(cut -d' ' -f2 "$work/b" | median)x (goal >= 1: loudmill at least as fast)"
echo "(b) ebur128=peak=true loop / loudmill, median: CPU $(cut -d' ' -f5 "$work/b" | median)x"
echo "load average at end: $(cut -d' ' -f1-3 /proc/loadavg)"
