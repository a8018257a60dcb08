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
# A print that fails without a display tells why, one line per message and status 1, whether no
# display is named, the one named does not answer, or the window system asked for cannot start.
python3 - "$work" <<'PY'
import os, struct, sys
def bmp(name, width, height, bits, pixels, colours=0):
    size = (width * bits + 31) // 32 * 4 * height
    offset = 54 + 4 * colours
    with open(os.path.join(sys.argv[1], name), "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", offset + size, 0, 0, offset) +
                struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, size, 2835, 2835, colours, 0) +
                bytes(4 * colours) + pixels(size))
bmp("pal2.bmp", 8, 2, 2, bytes, 4)
bmp("zero.bmp", 8, 2, 0, bytes, 1)
bmp("noise.bmp", 600, 600, 24, os.urandom)
PY
mkfifo "$work/pipe"
one_line() {
    if [ "$(wc -l <"$work/err")" -eq 1 ]; then check ok "in one line"; else check no "in one line"; fi
}
for setting in "" "DISPLAY=:5999" "QT_QPA_PLATFORM=xcb" "QT_QPA_PLATFORM=xcb DISPLAY=:5999"; do
    where="without a display${setting:+ ($setting)}"
    ARGS="/pt $work/missing.bmp PDF PDF $work/missing.pdf" run $setting
    expect 1 "^$pixmora: The file \"$work/missing.bmp\" was not found" "a missing file is told $where"
    one_line
    ARGS="/pt $work/zero.bmp PDF PDF $work/zero.pdf" run $setting
    expect 1 "^$pixmora: Can not display a bitmap of 0 bits per pixel" "a refused bitmap is told $where"
    one_line
    # The reader takes the start of the PDF and goes.
    (head -c 1000 "$work/pipe" >/dev/null &)
    ARGS="/pt $work/noise.bmp PDF PDF $work/pipe" run $setting
    expect 1 "^$pixmora: The PDF file \"$work/pipe\" could not be written.*(Broken pipe)" \
        "a pipe whose reader went is told $where"
    one_line
done
# A variant that the decoder reads prints from its converted copy, unasked and writing nothing else.
ARGS="/pt $work/pal2.bmp PDF PDF $work/pal2.pdf" run
if [ "$status" -eq 0 ] && [ ! -s "$work/err" ] && head -c 5 "$work/pal2.pdf" 2>/dev/null | grep -q '%PDF-'; then
    check ok "a 2-bpp bitmap prints from its converted copy"
else
    check no "a 2-bpp bitmap prints from its converted copy (status $status)"
fi
# A warning of two lines is one line here, and the print goes on.
head -c 40000 "$work/noise.bmp" >"$work/short.bmp"
ARGS="/pt $work/short.bmp PDF PDF $work/short.pdf" run
expect 0 "^$pixmora: Can not read complete bitmap. Bitmap will appear truncated$" "a truncated bitmap is told"
one_line
ARGS="/pt $sample PDF PDF $work/forced.pdf" run QT_QPA_PLATFORM=xcb
if [ "$status" -eq 0 ] && head -c 5 "$work/forced.pdf" 2>/dev/null | grep -q '%PDF-'; then
    check ok "printing to a PDF needs no display, also where the X window system is asked for"
else
    check no "printing to a PDF with QT_QPA_PLATFORM=xcb and no display (status $status)"
fi

# A print ended by a signal leaves no private folder in TMPDIR. Its reader never reads, so the print
# waits at its end, when the folder holds the whole PDF. (A job started with & ignores SIGINT.)
mkfifo "$work/stuck"
for signal in "TERM 15" "HUP 1"; do
    set -- $signal
    mkdir "$work/tmp"
    sleep 30 <"$work/stuck" &
    reader=$!
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$work/home" XDG_RUNTIME_DIR="$work" \
        TMPDIR="$work/tmp" "$pixmora" /pt "$work/noise.bmp" PDF PDF "$work/stuck" >"$work/out" 2>"$work/err" &
    viewer=$!
    tries=0
    while [ -z "$(ls -A "$work/tmp")" ] && [ "$tries" -lt 200 ]; do sleep 0.1; tries=$((tries + 1)); done
    sleep 0.5
    kill -"$1" "$viewer"
    wait "$viewer"
    status=$?
    kill "$reader" 2>/dev/null
    wait "$reader" 2>/dev/null
    if [ "$status" -eq $((128 + $2)) ] && [ -z "$(ls -A "$work/tmp")" ]; then
        check ok "SIG$1 during a print to a PDF leaves nothing in TMPDIR"
    else
        check no "SIG$1 during a print to a PDF leaves nothing in TMPDIR (status $status: $(ls -A "$work/tmp"))"
    fi
    rm -rf "$work/tmp"
done

[ "$failures" -eq 0 ]
