#!/usr/bin/env bash
# The one-file setup against a reference installer made by NSIS from the same folder: file sizes,
# time from start to installed, the stub's peak memory and the packer's time. Run by
# "./run bench --pack", which has built what it needs and set up Wine (WINEPREFIX is the prefix of
# the rounds, with a private HOME).
#
#   one_file_setup_bench.sh <root> [--rounds N] [--streams N]
#
# Every run of an installer gets a fresh copy of a prefix made once, so that no round sees what
# another installed. Figures go to build/bench-pack/results.txt; the exit code is 1 when a side
# failed (its exit code, the files it installed, or a stub that did not run under WoW64).
set -euo pipefail
ROOT="$1"; shift
ROUNDS=5
STREAMS=""
while [ $# -gt 0 ]; do
    case "$1" in
        --rounds) ROUNDS="$2"; shift 2 ;;
        --streams) STREAMS="$2"; shift 2 ;;
        *) echo "one_file_setup_bench: unknown option $1" >&2; exit 2 ;;
    esac
done
[[ "$ROUNDS" =~ ^[1-9][0-9]*$ ]] || { echo "--rounds takes a number of at least 1" >&2; exit 2; }
[ -z "$STREAMS" ] || [[ "$STREAMS" =~ ^[1-9][0-9]*$ ]] || { echo "--streams takes a number of at least 1" >&2; exit 2; }

BUILD32="$ROOT/build/win32"
BUILD64="$ROOT/build/win64"
PACKER="$ROOT/build/native/glt-pack"
TIMER="$BUILD32/bench/one_file_setup_bench.exe"
OUT="$ROOT/build/bench-pack"
TEMPLATE="$OUT/template"
PREFIX="$WINEPREFIX"
RESULTS="$OUT/results.txt"
# Wine's own libraries: real Windows executables and libraries, the largest first while the
# total stays within 150 MiB, so that every run packs the same files.
WINE_LIBRARIES=/usr/lib/x86_64-linux-gnu/wine/x86_64-windows
LARGE_BUDGET=$((150 * 1048576))
INSTALLED='Program Files (x86)/Glintora 7'
mkdir -p "$OUT"

say() { printf '\n== %s\n' "$*"; }
elapsed() { awk -v from="$1" -v to="$(date +%s%N)" 'BEGIN { printf "%.1f", (to - from) / 1e9 }'; }
# Z: is the root of this machine in every prefix.
win() { printf 'Z:%s' "${1//\//\\}"; }

# The prefix every round starts from, made once and kept between runs.
make_template() {
    [ -f "$TEMPLATE/.glt-ready" ] && [ -f "$TEMPLATE/drive_c/windows/syswow64/kernel32.dll" ] && return 0
    say "Making the template prefix $TEMPLATE"
    rm -rf "$TEMPLATE"
    (
        export WINEPREFIX="$TEMPLATE"
        wine wineboot -i >/dev/null 2>&1
        wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
        wineserver -w
    )
    touch "$TEMPLATE/.glt-ready"
}

# A copy of the template with a running wineserver, whose service processes are already up: the
# clock then sees only the installer. The copy is written out before the clock starts.
fresh_prefix() {
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
    rm -rf "$PREFIX"
    cp -a "$TEMPLATE" "$PREFIX"
    sync
    wineserver -p </dev/null >/dev/null 2>&1
    wine "$TIMER" "$(win "$OUT/warm.txt")" 'C:\windows\syswow64\cmd.exe' /c exit </dev/null >/dev/null 2>&1 || true
}

# --- the payloads --------------------------------------------------------------------------

make_payloads() {
    say "Laying out the payloads"
    rm -rf "$OUT/sample" "$OUT/large"
    # The win32 test kit's sample uses the shipping setup; the product stand-in is the 64-bit one.
    fresh_prefix
    wine "$BUILD32/testkit/sample_payload.exe" "$(win "$OUT/sample")" -product "$(win "$BUILD64/testkit/Glintr7.exe")" \
        -mark 7.1.2.3 </dev/null >/dev/null 2>&1
    "$PACKER" --check "$OUT/sample"

    mkdir "$OUT/large"
    local f
    for f in setup.exe GltUnInst.exe Glintr7.exe agreement.txt; do cp -p "$OUT/sample/$f" "$OUT/large/"; done
    find "$WINE_LIBRARIES" -maxdepth 1 -type f -printf '%s %f\n' | LC_ALL=C sort -k1,1nr -k2,2 |
        awk -v budget="$LARGE_BUDGET" '{ if (total + $1 > budget) exit; total += $1; print $2 }' >"$OUT/large.list"
    while IFS= read -r f; do cp -p "$WINE_LIBRARIES/$f" "$OUT/large/"; done <"$OUT/large.list"
    "$PACKER" --write-log "$OUT/large" >/dev/null
    "$PACKER" --check "$OUT/large"
    for f in sample large; do
        echo "$f: $(find "$OUT/$f" -type f | wc -l) files, $(find "$OUT/$f" -type f -printf '%s\n' | awk '{s+=$1} END {print s}') bytes"
    done
    echo "large: $(wc -l <"$OUT/large.list") of Wine's libraries from $WINE_LIBRARIES, largest first:"
    tr '\n' ' ' <"$OUT/large.list" | fold -s -w 96 | sed 's/^/    /'; echo
}

# Our file (native packer, shipping 32-bit stub) and the reference, each timed.
pack_both() {
    local payload="$1" started
    say "Packing $payload"
    local streams=()
    [ -z "$STREAMS" ] || streams=(--streams "$STREAMS")
    started=$(date +%s%N)
    "$PACKER" --stub "$BUILD32/glt-stub.exe" ${streams[@]+"${streams[@]}"} "$OUT/$payload" "$OUT/$payload-glt.exe" |
        tee "$OUT/$payload-pack.txt"
    echo "pack $payload glt $(elapsed "$started")" >>"$RESULTS"
    # Every file of the folder into $INSTDIR, silently with /S: the same files, the same place.
    cat >"$OUT/$payload.nsi" <<EOF
Unicode true
SetCompressor /SOLID lzma
Name "Glintora 7"
OutFile "$OUT/$payload-nsis.exe"
InstallDir "\$PROGRAMFILES\\Glintora 7"
RequestExecutionLevel admin
ShowInstDetails nevershow
AutoCloseWindow true
Section
  SetOutPath "\$INSTDIR"
  File /r "$OUT/$payload/*"
SectionEnd
EOF
    started=$(date +%s%N)
    makensis -V2 "$OUT/$payload.nsi"
    echo "pack $payload nsis $(elapsed "$started")" >>"$RESULTS"
    echo "size $payload glt $(stat -c %s "$OUT/$payload-glt.exe")" >>"$RESULTS"
    echo "size $payload nsis $(stat -c %s "$OUT/$payload-nsis.exe")" >>"$RESULTS"
}

# --- one run of an installer -----------------------------------------------------------------

# What the installation must have put in place, byte for byte: for our setup every plain
# "File Copy: " line of the payload log (renames and patterns aside), for the reference every file.
check_installed() {
    local payload="$1" side="$2" target="$PREFIX/drive_c/$INSTALLED" name missing=0
    if [ "$side" = nsis ]; then
        while IFS= read -r name; do
            cmp -s "$OUT/$payload/$name" "$target/$name" || { echo "    not installed: $name" >&2; missing=1; }
        done < <(cd "$OUT/$payload" && find . -type f | sed 's#^\./##')
    else
        while IFS= read -r name; do
            name="${name//\\//}"
            cmp -s "$OUT/$payload/$name" "$target/$name" || { echo "    not installed: $name" >&2; missing=1; }
        done < <(tr -d '\r' <"$OUT/$payload/GltUnInst.log" | sed -n 's/^File Copy: //p' | grep -v -e '[*?]' -e ' > ')
        [ -f "$target/GltUnInst.log" ] || { echo "    no installation log" >&2; missing=1; }
    fi
    return "$missing"
}

FAILED=0
run_side() {
    local round="$1" payload="$2" side="$3" program args line
    case "$side" in
        glt) program="$OUT/$payload-glt.exe"; args=-s ;;
        nsis) program="$OUT/$payload-nsis.exe"; args=/S ;;
        folder) program="$OUT/$payload/setup.exe"; args=-s ;;
    esac
    fresh_prefix
    rm -f "$OUT/run.txt"
    wine "$TIMER" "$(win "$OUT/run.txt")" "$(win "$program")" "$args" </dev/null >/dev/null 2>&1 || true
    line="$(cat "$OUT/run.txt" 2>/dev/null || true)"
    local status=ok
    if [ -z "$line" ]; then
        status="not-started"
    elif [[ "$line" != exit=0\ * ]]; then
        status="${line%% *}"; status="exit-${status#exit=}"
    elif [[ "$line" != *" wow64=1 "* ]]; then
        status="not-wow64"
    elif ! check_installed "$payload" "$side"; then
        status="not-installed"
    fi
    printf 'run %s %s %s %s %s\n' "$round" "$payload" "$side" "$status" "$line" >>"$RESULTS"
    printf '    round %s %-6s %-6s %-13s %s\n' "$round" "$payload" "$side" "$status" "$line"
    if [ "$status" != ok ]; then
        FAILED=1
        # The prefix of a failed run is kept for a look.
        rm -rf "$OUT/failed-$payload-$side"; cp -a "$PREFIX" "$OUT/failed-$payload-$side"
    fi
}

# --- the run ---------------------------------------------------------------------------------

{
    echo "date $(date -u +%Y-%m-%dT%H:%MZ)"
    echo "machine $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(nproc) cores, $(free -g | awk '/^Mem/ {print $2}') GB"
    echo "wine $(wine --version)"
    echo "makensis $(makensis -VERSION)"
    echo "load-start $(cut -d' ' -f1-3 /proc/loadavg)"
    echo "rounds $ROUNDS"
    echo "streams ${STREAMS:-default}"
} >"$RESULTS"

make_template
make_payloads
pack_both sample
pack_both large

say "Installing: round 0 warms up, then $ROUNDS measured rounds; odd rounds start with our file"
for round in $(seq 0 "$ROUNDS"); do
    for payload in sample large; do
        if [ $((round % 2)) -eq 1 ]; then sides=(glt nsis); else sides=(nsis glt); fi
        for side in "${sides[@]}"; do run_side "$round" "$payload" "$side"; done
    done
    # The payload folder's own setup, without unpacking: what is left of our time for the setup.
    run_side "$round" large folder
done
wineserver -k >/dev/null 2>&1 || true
echo "load-end $(cut -d' ' -f1-3 /proc/loadavg)" >>"$RESULTS"

say "Results (build/bench-pack/results.txt)"
python3 "$ROOT/bench/one_file_setup_report.py" "$RESULTS"
exit "$FAILED"
