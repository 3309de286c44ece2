#!/usr/bin/env bash
# ctest's runner for the end-to-end scenarios: each scenario runs in a Wine prefix of its own,
# with its own wineserver, so that what one installation leaves in the registry, the start
# menu or the pending restart operations cannot reach another. The prefix is a copy of a
# template made once per build tree; it is removed after a passing run and kept after a
# failing one, for a look.
#   run-in-fresh-prefix.sh <build dir> <scenario name> <program> [arguments...]
set -u
build="$1"; name="$2"; shift 2
root="$build/e2e"
template="$root/template"
prefix="$root/$name"
mkdir -p "$root"
export WINEDEBUG=-all WINEARCH=win64 WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=;mshtml="

make_template() {
    export WINEPREFIX="$template" HOME="$template.home"
    rm -rf "$template" "$template.home"
    mkdir -p "$HOME"
    wine wineboot -i >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
    wineserver -w
    # Wine links the profile's folders (Desktop, Documents, ...) to the Unix home; copies of
    # the template must not share them, so they become plain folders of the prefix.
    local link
    for link in "$template"/drive_c/users/*/*; do
        if [ -L "$link" ]; then rm "$link" && mkdir "$link"; fi
    done
    rm -rf "$template.home"
    touch "$template/.glt-ready"
}

(
    flock 9
    # A template made before the 32-bit Wine was there has no syswow64: it is made anew.
    [ -f "$template/.glt-ready" ] && [ -f "$template/drive_c/windows/syswow64/kernel32.dll" ] || make_template
) 9>"$root/template.lock"

export WINEPREFIX="$prefix" HOME="$prefix.home"
rm -rf "$prefix" "$prefix.home"
cp -a "$template" "$prefix"
mkdir -p "$HOME"

# A display of its own: message boxes of scenarios that run side by side would otherwise stand
# in the same place of one screen, and a test reads what a box shows from the screen.
xvfb_pid=""
if command -v Xvfb >/dev/null; then
    displayfile="$(mktemp)"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$displayfile" >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do [ -s "$displayfile" ] && break; sleep 0.05; done
    if [ -s "$displayfile" ]; then export DISPLAY=":$(tr -d '[:space:]' <"$displayfile")"; fi
    rm -f "$displayfile"
fi
stop_display() { [ -z "$xvfb_pid" ] || { kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; }; }

# Wine keeps a folder's permissions as the host's file modes. On Windows a folder made below
# C:\ is writable by every user unless the setup protects it: with no mode bits masked, what
# the setup leaves unprotected reads back that way too.
umask 0000
wineserver -p </dev/null >/dev/null 2>&1
trap 'wineserver -k >/dev/null 2>&1; stop_display' EXIT

# Output through a file, as for the other test programs: Wine's services inherit it. A
# scenario that hangs is ended before ctest's own time-out, so that its output still shows.
out="$(mktemp)"
timeout --kill-after=10 "${GLT_TEST_SECONDS:-540}" wine "$@" </dev/null >"$out" 2>&1
rc=$?
cat "$out"
[ "$rc" -eq 124 ] && echo "The scenario was ended after ${GLT_TEST_SECONDS:-540} s."
rm -f "$out"
wineserver -k >/dev/null 2>&1
wineserver -w >/dev/null 2>&1
stop_display
trap - EXIT
if [ "$rc" -eq 0 ]; then
    rm -rf "$prefix" "$prefix.home"
else
    echo "The scenario's prefix is kept for a look: $prefix"
fi
exit "$rc"
