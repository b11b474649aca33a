#!/usr/bin/env bash
# The catalog window's screenshots under Wine (the window, the map), as PNG
# files:
#   win32catalog/tests/screenshots.sh BUILD_DIR OUT_DIR
# BUILD_DIR is a cross build (cmake/mingw-w64.cmake). Needs what
# win32app/tests/screenshots.sh needs: wine with fonts-wine,
# fonts-liberation2, fonts-wqy-microhei, xvfb-run and the zh_CN.UTF-8
# locale (the system's, or the one the Windows tests compiled into the
# build folder), so that Wine runs in code page 936 as a Chinese Windows
# does.
set -euo pipefail
export LC_ALL=zh_CN.UTF-8
build=$(realpath "$1")
out=$(realpath "$2")
here=$(dirname "$(realpath "$0")")
# Without the system's locale, the one the Windows tests compile into the
# build folder (tests/wine/WineTests.cmake).
if [ -d "$build/locale/zh_CN.UTF-8" ]; then export LOCPATH=$build/locale; fi
cmake --build "$build" --target catalog_window_screenshots
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export WINEPREFIX=${WINEPREFIX:-/tmp/wine-win-936} WINEDEBUG=-all
for face in "MS Shell Dlg" "MS Sans Serif" "Microsoft Sans Serif" "Tahoma"; do
    wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' \
        /v "$face" /t REG_MULTI_SZ /d "wqy-microhei.ttc,WenQuanYi Micro Hei" /f >/dev/null
done
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null
target=$(winepath -w "$scratch")
wineserver -k || true
xvfb-run -a -s "-screen 0 1024x768x24" wine "$build/catalog_window_screenshots.exe" "$target"
for name in win-catalog-window win-catalog-map; do
    python3 "$here/../../win32app/tests/bmp_to_png.py" "$scratch/$name.bmp" "$out/$name.png"
done
ls "$out"/win-catalog-*.png
