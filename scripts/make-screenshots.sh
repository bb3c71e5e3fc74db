#!/bin/sh
# Takes docs/main-window.png (a finished batch of five files),
# docs/scan-window.png (the "Scan folders..." window) and
# docs/settings-window.png (the settings on their Audio Encoding page) from
# the built program on a virtual screen, so they show what the program looks
# like today.
#
#   scripts/make-screenshots.sh [build/bin/loudmill]
#
# SCREENSHOT_LANG=Русский takes them in that language, SCREENSHOT_FONT_DPI=144
# with a larger font; either writes main-window-<lang>-<dpi>.png,
# scan-window-<lang>-<dpi>.png and settings-window-<lang>-<dpi>.png into
# SCREENSHOT_OUT (default docs/) instead.
#
# Needs the Debian packages xvfb, xdotool, x11-apps (xwd), ffmpeg, sox, lame,
# vorbis-tools and espeak-ng. The program runs with a throwaway home folder:
# as root, in a private mount namespace where that folder is mounted on /home,
# so the rows read /home/you/Music/...; otherwise HOME is the throwaway folder
# itself. Your own home, options and music are never touched.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
program=$(realpath "${1:-$root/build/bin/loudmill}")
out="${SCREENSHOT_OUT:-$root/docs}"
lang=${SCREENSHOT_LANG:-}
dpi=${SCREENSHOT_FONT_DPI:-}
suffix=
[ -z "$lang$dpi" ] || suffix="-${lang:-English}-${dpi:-96}"
export SCREENSHOT_LANG_NAME="$lang" SCREENSHOT_SUFFIX="$suffix"
[ -z "$dpi" ] || export QT_FONT_DPI="$dpi"
display=:${SCREENSHOT_DISPLAY:-77}

[ -x "$program" ] || {
    echo "build the program first: $program is missing" >&2
    exit 1
}
for tool in Xvfb xdotool xwd ffmpeg sox lame oggenc espeak-ng; do
    command -v "$tool" >/dev/null 2>&1 || {
        echo "missing: $tool" >&2
        exit 1
    }
done

work=$(mktemp -d)
xvfb_pid=
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# ---- The music: five short files of the kinds people boost ----------------
homes="$work/home"
music="$homes/you/Music"
mkdir -p "$music/Podcasts" "$music/Voice notes" "$music/Rehearsal" "$music/Lectures"
speak() { espeak-ng -s "$1" -w "$work/$2.wav" "$3"; }
speak 150 garden "Welcome back to the garden hour. Today we plant tomatoes, and talk about the rain."
speak 140 tuesday "Quick reminder for Tuesday: bring the budget sheets, and the key for the store room."
speak 130 lesson "Sound is a wave of pressure. Today we look at how it travels through air, water and wood."
lame --quiet -b 128 "$work/garden.wav" "$music/Podcasts/Garden Hour 12.mp3"
sox "$work/tuesday.wav" -r 44100 "$music/Voice notes/Tuesday meeting.wav" gain -8
sox -n -r 44100 -c 2 -b 16 "$music/Rehearsal/Take 3.flac" synth 14 \
    pluck C3 pluck E3 pluck G3 pluck B3 tremolo 3 40 fade 0 14 3 gain -14
sox -n -r 44100 -c 2 -b 16 "$music/Rehearsal/Take 4.flac" synth 17 \
    pluck A2 pluck C3 pluck E3 pluck G3 tremolo 2 50 fade 0 17 4 gain -12
sox "$work/lesson.wav" -r 44100 "$work/lesson44.wav" gain -10
oggenc -Q -q 4 -o "$music/Lectures/Acoustics 1.ogg" "$work/lesson44.wav"

# ---- The screen -----------------------------------------------------------
Xvfb "$display" -screen 0 1280x900x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
export DISPLAY="$display"
tries=0
until xdpyinfo >/dev/null 2>&1 || xdotool getmouselocation >/dev/null 2>&1; do
    tries=$((tries + 1))
    [ "$tries" -lt 50 ] || {
        echo "the virtual screen did not start" >&2
        exit 1
    }
    sleep 0.2
done

# ---- The program, driven by keys ------------------------------------------
# Written out to a file so that it can run inside the private namespace.
cat >"$work/drive.sh" <<'EOF'
#!/bin/sh
set -eu
export HOME="$1/you" LANG=en_US.UTF-8 LANGUAGE= LC_ALL=
unset XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME XDG_MUSIC_DIR XDG_RUNTIME_DIR DBUS_SESSION_BUS_ADDRESS
# A runtime folder of its own: no Loudmill open elsewhere takes the files.
export XDG_RUNTIME_DIR="$4/run"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
program=$2
out=$3
work=$4
music="$HOME/Music"
suffix=$SCREENSHOT_SUFFIX
if [ -n "$SCREENSHOT_LANG_NAME" ]; then
    mkdir -p "$HOME/.config/Loudmill"
    printf 'REGEDIT4\n\n[Software\\Loudmill\\Options]\n"cbLang"="%s"\n' \
        "$SCREENSHOT_LANG_NAME" >"$HOME/.config/Loudmill/registry.reg"
fi

shoot() { # window, picture
    xwd -silent -id "$1" >"$work/shot.xwd"
    ffmpeg -hide_banner -loglevel error -nostdin -y -i "$work/shot.xwd" -frames:v 1 "$2"
}
wait_window() { # title
    i=0
    while :; do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -n 1)
        [ -z "$id" ] || break
        i=$((i + 1))
        [ "$i" -lt 100 ] || { echo "no window called $1" >&2; cat "$work/program.log" >&2; exit 1; }
        sleep 0.2
    done
    echo "$id"
}

"$program" >"$work/program.log" 2>&1 &
program_pid=$!
main=$(wait_window "^Loudmill")
sleep 1
xdotool windowfocus --sync "$main"

# The scan window, filled in for the music folder; its defaults already
# take every kind of audio file, in subfolders too.
xdotool key --clearmodifiers ctrl+shift+o
# Its title is in the chosen language: the program's visible window that is
# not the main one.
i=0
while :; do
    scan=$(xdotool search --onlyvisible --pid "$program_pid" 2>/dev/null | grep -vx "$main" | tail -n 1)
    [ -z "$scan" ] || break
    i=$((i + 1))
    [ "$i" -lt 100 ] || { echo "no scan window" >&2; exit 1; }
    sleep 0.2
done
sleep 0.5
xdotool windowfocus --sync "$scan"
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 5 "$music"
sleep 0.5
shoot "$scan" "$out/scan-window$suffix.png"

# Scan: the files land in the list and the window closes.
xdotool key Return
sleep 2
xdotool windowfocus --sync "$main"

# Start the batch (Ctrl+Return) and wait until every output file is there.
xdotool key --clearmodifiers ctrl+Return
i=0
while [ "$(find "$music" -maxdepth 1 -type f | wc -l)" -lt 5 ]; do
    i=$((i + 1))
    [ "$i" -lt 300 ] || { echo "the batch did not finish" >&2; break; }
    sleep 0.2
done
sleep 2
xdotool mousemove --window "$main" 5 5
sleep 0.3
shoot "$main" "$out/main-window$suffix.png"

# The settings window, by a click on its button at the bottom right of the
# main window (its caption's mnemonic differs by language), then on to the
# Audio Encoding page. The pointer leaves it so that no control is hovered.
eval "$(xdotool getwindowgeometry --shell "$main")"
xdotool mousemove --window "$main" $((WIDTH - 60)) $((HEIGHT - 34)) click 1
i=0
while :; do
    settings=$(xdotool search --onlyvisible --pid "$program_pid" 2>/dev/null | grep -vx "$main" | tail -n 1)
    [ -z "$settings" ] || break
    i=$((i + 1))
    [ "$i" -lt 100 ] || { echo "no settings window" >&2; exit 1; }
    sleep 0.2
done
xdotool mousemove --window "$main" 5 5
sleep 0.5
xdotool windowfocus --sync "$settings"
xdotool key --clearmodifiers ctrl+Tab ctrl+Tab ctrl+Tab
sleep 0.5
shoot "$settings" "$out/settings-window$suffix.png"
xdotool key Escape
kill "$program_pid"
EOF
chmod +x "$work/drive.sh"

if [ "$(id -u)" = 0 ] && unshare -m true 2>/dev/null; then
    # shellcheck disable=SC2016 # expanded by the inner shell, from its arguments
    unshare -m sh -c 'mount --bind "$1" /home && exec "$2/drive.sh" /home "$3" "$4" "$2"' \
        sh "$homes" "$work" "$program" "$out"
else
    "$work/drive.sh" "$homes" "$program" "$out" "$work"
fi
echo "wrote $out/main-window$suffix.png, $out/scan-window$suffix.png and $out/settings-window$suffix.png"
