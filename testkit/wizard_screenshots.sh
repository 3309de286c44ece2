#!/usr/bin/env bash
# A PNG picture of every page and look of the wizard, from a run under the current display.
#   testkit/wizard_screenshots.sh <64-bit build folder> <output folder> [DPI]
# With a DPI (120 for 125 %, 144 for 150 %, 192 for 200 %) the prefix's display scale is set to it
# while the wizard runs: Wine reads the user's LogPixels when a program starts. The value the
# prefix had is put back afterwards.
# Needs the Wine environment of ./run (WINEPREFIX, a private HOME, DISPLAY) and python3.
set -euo pipefail
BUILD="$(cd "$1" && pwd)"
OUT="$2"
DPI="${3:-}"
HERE="$(cd "$(dirname "$0")" && pwd)"
mkdir -p "$OUT"
OUT="$(cd "$OUT" && pwd)"
: "${WINEPREFIX:?WINEPREFIX must name the Wine prefix to run in}"
: "${DISPLAY:?DISPLAY must name an X display (Xvfb or a desktop)}"

DESKTOP='HKCU\Control Panel\Desktop'
restore_dpi() { :; }
if [ -n "$DPI" ]; then
    previous="$(wine reg query "$DESKTOP" /v LogPixels 2>/dev/null | tr -d '\r' | awk '$1 == "LogPixels" {print $3}' || true)"
    if [ -n "$previous" ]; then
        restore_dpi() { wine reg add "$DESKTOP" /v LogPixels /t REG_DWORD /d "$((previous))" /f >/dev/null 2>&1; }
    else
        restore_dpi() { wine reg delete "$DESKTOP" /v LogPixels /f >/dev/null 2>&1; }
    fi
    wine reg add "$DESKTOP" /v LogPixels /t REG_DWORD /d "$DPI" /f >/dev/null 2>&1
fi

shots="$(mktemp -d "$WINEPREFIX/drive_c/glt-shots.XXXXXX")"
trap 'rm -rf "$shots"; restore_dpi' EXIT
# Wine's output goes to a file: its helper processes would keep a pipe open.
status=0
wine "$BUILD/testkit/wizard_screenshots.exe" "$(winepath -w "$shots")" >"$shots/run.log" 2>&1 </dev/null || status=$?
tr -d '\r' < "$shots/run.log" | grep -E '^(display|saved|FAILED|[0-9]+ pictures)' | sed "s|$(winepath -w "$shots" | sed 's/\\/\\\\/g')\\\\||" || true
for bmp in "$shots"/*.bmp; do
    [ -e "$bmp" ] || continue
    python3 "$HERE/bmp_to_png.py" "$bmp" >/dev/null
    mv "${bmp%.bmp}.png" "$OUT/"
done
ls "$OUT"/*.png
exit "$status"
