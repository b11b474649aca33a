#!/usr/bin/env bash
# Screenshots of the Windows window under Wine, as PNG files:
#   win32app/tests/screenshots.sh BUILD_DIR OUT_DIR
# BUILD_DIR is a cross build (cmake/mingw-w64.cmake) with window_screenshots
# built. Needs wine, xvfb-run and a CJK font (fonts-wqy-microhei) for the
# Chinese names.
set -euo pipefail
build=$(realpath "$1")
out=$(realpath "$2")
here=$(dirname "$(realpath "$0")")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export WINEPREFIX=${WINEPREFIX:-/tmp/wine-win} WINEDEBUG=-all
xvfb-run -a -s "-screen 0 800x600x24" wine "$build/window_screenshots.exe" "$(winepath -w "$scratch")"
for bmp in "$scratch"/*.bmp; do
    python3 "$here/bmp_to_png.py" "$bmp" "$out/$(basename "${bmp%.bmp}").png"
done
ls "$out"/win-*.png
