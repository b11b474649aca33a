#!/usr/bin/env bash
# Screenshots of the Windows window under Wine, as PNG files:
#   win32app/tests/screenshots.sh BUILD_DIR OUT_DIR
# BUILD_DIR is a cross build (cmake/mingw-w64.cmake); the script builds its
# window_screenshots there. Needs wine with its own fonts (fonts-wine),
# Arial's metric twin (fonts-liberation2), a CJK font (fonts-wqy-microhei) for
# the Chinese names, and xvfb-run; and the zh_CN.UTF-8 locale (package
# locales, locale-gen): Wine then runs with code page 936, as a Chinese
# Windows does, and the sample's Chinese folder and rule names are found.
set -euo pipefail
export LC_ALL=zh_CN.UTF-8
build=$(realpath "$1")
out=$(realpath "$2")
here=$(dirname "$(realpath "$0")")
cmake --build "$build" --target window_screenshots
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export WINEPREFIX=${WINEPREFIX:-/tmp/wine-win-936} WINEDEBUG=-all
# The dialogs' font borrows the glyphs it lacks from the CJK font, as
# Windows links its fonts on a Chinese system.
for face in "MS Sans Serif" "Microsoft Sans Serif" "Tahoma"; do
    wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' \
        /v "$face" /t REG_MULTI_SZ /d "wqy-microhei.ttc,WenQuanYi Micro Hei" /f >/dev/null
done
# No window manager runs on the X server: Wine draws the caption bars itself.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null
# winepath runs without the X server: the Wine server it leaves behind has no
# display for the windows, so it is ended before the program starts.
target=$(winepath -w "$scratch")
wineserver -k || true
xvfb-run -a -s "-screen 0 800x600x24" wine "$build/window_screenshots.exe" "$target"
for bmp in "$scratch"/*.bmp; do
    python3 "$here/bmp_to_png.py" "$bmp" "$out/$(basename "${bmp%.bmp}").png"
done
ls "$out"/win-*.png
