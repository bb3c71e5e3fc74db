#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Loudmill
# need, when they are missing. Needs root (or sudo) only when it installs.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-l10n-tools libqt6svg6 qt6-translations-l10n
  libgtest-dev
  ffmpeg
  xvfb xauth
  pulseaudio-utils alsa-utils
  libtag1-dev libebur128-dev libicu-dev
  sox lame vorbis-tools flac
  dpkg-dev appstream groff-base man-db dbus-daemon lintian
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "Please install as root: ${missing[*]}" >&2; exit 1; }
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
