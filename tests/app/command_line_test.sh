#!/bin/sh
# The viewer's command line without a display: wrong usage gets the usage text and status 2, a
# start without a display one line and status 1, and printing to a PDF works without one.
#   command_line_test.sh PIXMORA SAMPLE.bmp
set -u
pixmora=$1
sample=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# Runs the viewer with no display named and a fresh home; then checks its status and standard error.
run() {
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$work/home" XDG_RUNTIME_DIR="$work" "$@" \
        timeout 60 "$pixmora" $ARGS >"$work/out" 2>"$work/err"
    status=$?
}
check() {
    if [ "$1" = ok ]; then echo "ok: $2"; else echo "FAILED: $2"; cat "$work/err"; failures=$((failures + 1)); fi
}
expect() { # STATUS PATTERN WHAT
    if [ "$status" -eq "$1" ] && grep -q -- "$2" "$work/err"; then check ok "$3"; else check no "$3 (status $status)"; fi
}

for ARGS in "/p" "/pt $sample" "/pt $sample PDF PDF" "--foo" "$sample -x"; do
    run
    expect 2 "^Usage: " "\"$ARGS\" is wrong usage"
done
ARGS="--foo" run QT_QPA_PLATFORM=offscreen
expect 2 'unknown option "--foo"' "an unknown option with a display is wrong usage too"

ARGS="$sample" run
expect 1 "no display" "a start without a display says so"
if [ "$(wc -l <"$work/err")" -eq 1 ]; then check ok "in one line"; else check no "in one line"; fi
ARGS="$sample" run DISPLAY=:5999
expect 1 'the display ":5999" could not be opened' "a display that does not answer is named"

ARGS="/pt $sample PDF PDF $work/out.pdf" run
if [ "$status" -eq 0 ] && head -c 5 "$work/out.pdf" 2>/dev/null | grep -q '%PDF-'; then
    check ok "printing to a PDF needs no display"
else
    check no "printing to a PDF needs no display (status $status)"
fi
ARGS="/pt $sample PDF PDF $work/stale.pdf" run DISPLAY=:5999
if [ "$status" -eq 0 ] && head -c 5 "$work/stale.pdf" 2>/dev/null | grep -q '%PDF-'; then
    check ok "printing to a PDF needs no display, also where DISPLAY names one that does not answer"
else
    check no "printing to a PDF with a DISPLAY that does not answer (status $status)"
fi
ARGS="/pt $work/missing.bmp PDF PDF $work/missing.pdf" run
expect 1 "missing.bmp" "a print that fails without a display tells why on standard error"

[ "$failures" -eq 0 ]
