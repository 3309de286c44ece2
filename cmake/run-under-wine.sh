#!/usr/bin/env bash
# ctest's emulator for the test programs. The program's output goes through a file: Wine's
# service processes, started on demand by the first program that needs them, inherit its
# output and live as long as the wineserver, so a pipe to ctest would never reach its end.
# A program that hangs is ended before ctest's own time-out, so that its output still shows
# where it stood.
out="$(mktemp)"
timeout --kill-after=10 "${GLT_TEST_SECONDS:-540}" wine "$@" </dev/null >"$out" 2>&1
rc=$?
cat "$out"
[ "$rc" -eq 124 ] && echo "The program was ended after ${GLT_TEST_SECONDS:-540} s."
rm -f "$out"
exit "$rc"
