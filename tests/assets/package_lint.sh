#!/usr/bin/env bash
# Builds the Debian package from this build tree into a temporary folder and
# runs lintian over it: no error and no warning may be reported. Skips (exit
# 77) when lintian or dpkg-deb is missing.
set -euo pipefail
build_dir=$1
command -v lintian >/dev/null && command -v dpkg-deb >/dev/null || { echo "lintian is not installed"; exit 77; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cpack --config "$build_dir/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 || { cat "$out/cpack.log"; exit 1; }
deb=$(find "$out" -maxdepth 1 -name '*.deb' | head -n 1)
[ -n "$deb" ] || { echo "no package was made"; cat "$out/cpack.log"; exit 1; }
# The version the program prints is the package's.
version=$(dpkg-deb -f "$deb" Version)
printed=$("$build_dir/bin/loudmill" --version)
[ "$printed" = "Loudmill $version" ] || { echo "--version prints '$printed', the package is $version"; exit 1; }
# Running as root is no fault of the package's.
lintian --pedantic --allow-root --no-tag-display-limit "$deb" >"$out/lintian.log" 2>&1 || true
cat "$out/lintian.log"
if grep -E '^(E|W): ' "$out/lintian.log"; then
  exit 1
fi
echo "lintian: no errors, no warnings"
