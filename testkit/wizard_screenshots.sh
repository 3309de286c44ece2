#!/usr/bin/env bash
# A PNG picture of every page and look of the wizard, from a run under the current display.
#   testkit/wizard_screenshots.sh <64-bit build folder> <output folder>
# Needs the Wine environment of ./run (WINEPREFIX, a private HOME, DISPLAY) and python3.
set -euo pipefail
BUILD="$(cd "$1" && pwd)"
OUT="$2"
HERE="$(cd "$(dirname "$0")" && pwd)"
mkdir -p "$OUT"
OUT="$(cd "$OUT" && pwd)"
: "${WINEPREFIX:?WINEPREFIX must name the Wine prefix to run in}"
: "${DISPLAY:?DISPLAY must name an X display (Xvfb or a desktop)}"

shots="$(mktemp -d "$WINEPREFIX/drive_c/glt-shots.XXXXXX")"
trap 'rm -rf "$shots"' EXIT
# Wine's output goes to a file: its helper processes would keep a pipe open.
status=0
wine "$BUILD/testkit/wizard_screenshots.exe" "$(winepath -w "$shots")" >"$shots/run.log" 2>&1 </dev/null || status=$?
tr -d '\r' < "$shots/run.log" | grep -E '^(saved|FAILED|[0-9]+ pictures)' | sed "s|$(winepath -w "$shots" | sed 's/\\/\\\\/g')\\\\||" || true
for bmp in "$shots"/*.bmp; do
    [ -e "$bmp" ] || continue
    python3 "$HERE/bmp_to_png.py" "$bmp" >/dev/null
    mv "${bmp%.bmp}.png" "$OUT/"
done
ls "$OUT"/*.png
exit "$status"
