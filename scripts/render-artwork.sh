#!/usr/bin/env bash
# Renders the artwork under resources/ from its SVG sources into the PNGs that
# the program embeds and installs. The PNGs are committed, so building never
# needs this script; run it after changing an SVG.
# Needs rsvg-convert (Debian package librsvg2-bin) and the DejaVu fonts.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
res="$root/resources"

command -v rsvg-convert >/dev/null || {
  echo "rsvg-convert not found: apt-get install librsvg2-bin" >&2
  exit 1
}

render() { # svg width height png
  rsvg-convert --format=png --width="$2" --height="$3" --output="$4" -- "$1"
  echo "rendered $4 ($2x$3)"
}

render "$res/images/banner.svg"        740 90  "$res/images/banner.png"
render "$res/images/thumbs-up.svg"      60 23  "$res/images/thumbs-up.png"

# The small sizes have their own drawings on a pixel grid; scaling the big
# one down would blur the speaker and the level bars.
render "$res/icons/loudmill-16.svg"     16 16  "$res/icons/loudmill-16.png"
render "$res/icons/loudmill-22.svg"     22 22  "$res/icons/loudmill-22.png"
render "$res/icons/loudmill.svg"        32 32  "$res/icons/loudmill-32.png"
render "$res/icons/loudmill.svg"       128 128 "$res/icons/loudmill-128.png"

render "$res/icons/audio-file-16.svg"   16 16  "$res/icons/audio-file-16.png"
