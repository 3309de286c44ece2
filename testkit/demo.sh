#!/usr/bin/env bash
# The demonstration behind "./run demo": run from ./run, which has set up Wine (WINEPREFIX,
# a fresh demo prefix with a private HOME, a display) and built everything. Argument: the
# build folder, build/win64 or the shipping build/win32 (a 32-bit setup under WoW64).
set -euo pipefail
BUILD="$1"; shift
if [ "${1:-}" = "--wizard" ]; then
    # --dpi N: the wizard at another display scale (120, 144, 192), its pictures in a folder of
    # their own.
    DPI=""
    if [ "${2:-}" = "--dpi" ]; then
        DPI="${3:?--dpi needs a number of dots per inch}"
        [[ "$DPI" =~ ^[0-9]+$ ]] && [ "$DPI" -ge 96 ] && [ "$DPI" -le 480 ] \
            || { echo "--dpi takes a number from 96 to 480" >&2; exit 2; }
    fi
    OUT="$(dirname "$BUILD")/wizard-screenshots${DPI:+/${DPI}dpi}"
    echo
    echo "== The installation wizard, page after page, under display $DISPLAY${DPI:+ at $DPI DPI}"
    echo
    echo "The wizard runs through its welcome, agreement, type and folder, program group and ready"
    echo "pages, the installing look and the finished looks (nothing is installed); a picture of"
    echo "each is saved in $OUT:"
    "$(dirname "$0")/wizard_screenshots.sh" "$BUILD" "$OUT" ${DPI:+"$DPI"} | sed 's/^/    /'
    exit 0
fi

PAYLOAD='C:\Glintora Payload'
RECORDS_UNIX="$WINEPREFIX/drive_c/glt-demo"
rm -rf "$RECORDS_UNIX"; mkdir -p "$RECORDS_UNIX"
# What the stand-in product and the stand-in thumbnail handler were asked to do.
export GLT_STANDIN_LOG='C:\glt-demo\product.log' GLT_THUMBNAIL_LOG='C:\glt-demo\thumbnail.log'
records() {
    echo "The stand-in product recorded:"
    tr -d '\r' < "$RECORDS_UNIX/product.log" 2>/dev/null | awk '{print "    " $2}' | grep -v -e '^    added' -e '^    removed' || echo "    nothing"
    echo "The stand-in thumbnail handler recorded:"
    tr -d '\r' < "$RECORDS_UNIX/thumbnail.log" 2>/dev/null | awk -F'\t' '{print "    " $1 " " $2 "   (" $4 ")"}' || echo "    nothing"
}
if [ "$(basename "$BUILD")" = win32 ]; then
    DIR='C:\Program Files (x86)\Glintora 7'
    ARCH="the shipping 32-bit setup, under WoW64"
else
    DIR='C:\Program Files\Glintora 7'
    ARCH="the 64-bit setup"
fi
# Output through a file: Wine's service processes, started by the first program that needs
# them, would keep a pipe open as long as the wineserver lives.
report() {
    local out
    out="$(mktemp)"
    wine "$BUILD/testkit/installation_report.exe" "$@" </dev/null >"$out" 2>/dev/null || true
    tr -d '\r' < "$out"
    rm -f "$out"
}
indent() { sed 's/^/    /'; }
meaning() {
    case "$1" in
        0) echo "done" ;;
        1) echo "the payload is damaged" ;;
        1602) echo "the user declined" ;;
        1603) echo "the installation failed, or nothing was done" ;;
        1641) echo "installed, Windows is restarting" ;;
        3010) echo "installed, a restart is needed to finish" ;;
        *) echo "unexpected" ;;
    esac
}
run_and_tell() {
    local out code
    out="$(report run "$@")"
    code="${out##*exit code }"
    echo "It ended with exit code $code: $(meaning "$code")."
}

echo
echo "== Glintora 7 setup ($ARCH): a silent installation, then an uninstallation, in a fresh Wine prefix"
echo
echo "The test kit lays out a sample payload in \"$PAYLOAD\", as the self-extracting archive"
echo "would unpack it: the stand-in product, the setup under both its names, the help file, the"
echo "thumbnail handlers and the payload log GltUnInst.log that lists them."
wine "$BUILD/testkit/sample_payload.exe" "$PAYLOAD" </dev/null >/dev/null 2>&1
echo
echo "Running:  \"$PAYLOAD\\setup.exe\" -s"
run_and_tell "$PAYLOAD\\setup.exe" -s
# The setup does not wait for the product's own "-regonly" run nor for the thumbnail
# registration: the demo waits for their records, 15 s at most.
for _ in $(seq 150); do
    grep -q regonly "$RECORDS_UNIX/product.log" 2>/dev/null && grep -q register "$RECORDS_UNIX/thumbnail.log" 2>/dev/null && break
    sleep 0.1
done
echo
report show "$DIR" | indent
echo
records | indent

echo
echo "== The uninstallation, as the uninstall entry starts it"
echo
echo "Running:  \"$DIR\\GltUnInst.exe\""
echo "(it copies itself to the temporary folder and hands over to the copy, which removes the"
echo "installation and the uninstaller's own file)"
run_and_tell "$DIR\\GltUnInst.exe"
echo
report show "$DIR" | indent
echo
records | indent
echo
echo "What waits for the restart is the temporary copy of the uninstaller: it was running while"
echo "it removed everything else, so Windows deletes it at the next start. Files still in use"
echo "during an uninstallation, and the folders holding them, would wait there too."
echo
echo "== After a simulated restart (wineboot -r)"
wine wineboot -r </dev/null >/dev/null 2>&1
echo
report show "$DIR" | indent
