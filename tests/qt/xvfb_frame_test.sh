#!/bin/sh
# The framework program as a real window under Xvfb with openbox, once openbox has announced
# itself: a screenshot shows the toolbar under the menu bar at the top and the status bar at the
# bottom, and Caps Lock lights CAP.
# Exits 77 (skipped) where the X tools are missing.
set -u
demo=$1
tools=$(dirname "$0")/../../tools
for tool in Xvfb openbox xdotool xwd xprop python3; do
    command -v "$tool" >/dev/null 2>&1 || { echo "$tool is missing: skipped"; exit 77; }
done

work=$(mktemp -d)
pids=""
cleanup() {
    for pid in $pids; do kill "$pid" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

display=""
for n in $(seq 91 140); do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=$n; break; fi
done
[ -n "$display" ] || { echo "no free display number"; exit 1; }
Xvfb ":$display" -noreset -nolisten tcp -screen 0 1024x768x24 >"$work/xvfb.log" 2>&1 &
pids="$pids $!"
export DISPLAY=":$display"
i=0
until xdotool getdisplaygeometry >/dev/null 2>&1; do
    i=$((i + 1)); [ $i -le 100 ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
    sleep 0.05
done
# Before a window manager runs, the wait for one ends, within its bound, saying so.
if sh "$tools/wait-for-window-manager" 1 2>"$work/wait.log" || ! grep -q "did not announce itself" "$work/wait.log"; then
    echo "the wait for a window manager did not fail without one"; exit 1
fi
openbox >"$work/openbox.log" 2>&1 &
pids="$pids $!"
sh "$tools/wait-for-window-manager" || { cat "$work/openbox.log"; exit 1; }

report="$work/report"
QT_QPA_PLATFORM=xcb PIXMORA_TEST_REPORT="$report" "$demo" >"$work/demo.log" 2>&1 &
pids="$pids $!"

# Waits until the report has a line matching $1.
wait_report() {
    i=0
    until [ -f "$report" ] && grep -q "$1" "$report"; do
        i=$((i + 1)); [ $i -le 200 ] || { echo "timed out waiting for '$1'"; cat "$report" "$work/demo.log" 2>/dev/null; exit 1; }
        sleep 0.05
    done
}

wait_report '^window'
window=$(xdotool search --sync --onlyvisible --name '^Pixmora$' | head -n 1)
[ -n "$window" ] || { echo "no Pixmora window"; exit 1; }
xdotool windowactivate --sync "$window" >/dev/null 2>&1 || xdotool windowfocus --sync "$window"
sleep 0.3
xwd -root -silent >"$work/screen.xwd" || { echo "xwd failed"; exit 1; }

python3 - "$work/screen.xwd" "$report" <<'PY' || exit 1
import struct, sys
data = open(sys.argv[1], 'rb').read()
h = struct.unpack('>25I', data[:100])
header_size, width, height, byte_order, bpp, stride, ncolors = h[0], h[4], h[5], h[7], h[11], h[12], h[19]
red_mask, green_mask, blue_mask = h[14], h[15], h[16]
if bpp not in (24, 32):
    sys.exit("screenshot has %d bits per pixel" % bpp)
pixels = data[header_size + 12 * ncolors:]
size = bpp // 8
order = 'little' if byte_order == 0 else 'big'
def channel(v, mask):
    shift = (mask & -mask).bit_length() - 1
    return (v & mask) >> shift
def rgb(x, y):
    offset = y * stride + size * x
    v = int.from_bytes(pixels[offset:offset + size], order)
    return channel(v, red_mask), channel(v, green_mask), channel(v, blue_mask)
rects = {}
for line in open(sys.argv[2]):
    parts = line.split()
    if parts and parts[0] != 'cap':
        rects[parts[0]] = tuple(int(p) for p in parts[1:5])
wx, wy, ww, wh = rects['window']
tx, ty, tw, th = rects['toolbar']
cx, cy, cw, ch = rects['client']
sx, sy, sw, sh = rects['status']
errors = []
if not (wy < ty < cy < sy):
    errors.append("bars out of order: toolbar %d, client %d, status %d" % (ty, cy, sy))
if abs((sy + sh) - (wy + wh)) > 2:
    errors.append("status bar ends at %d, the window at %d" % (sy + sh, wy + wh))
if ty - wy > 60:
    errors.append("toolbar %d pixels below the window's top" % (ty - wy))
# The glyphs' own colours show in the toolbar (yellow folder and question mark), and nowhere
# in the status bar.
def count(rect, colours):
    x0, y0, w, hh = rect
    return sum(1 for y in range(y0, y0 + hh) for x in range(x0, x0 + w)
               if 0 <= x < width and 0 <= y < height and rgb(x, y) in colours)
glyph = {(255, 255, 0), (128, 128, 0)}
if count(rects['toolbar'], glyph) < 10:
    errors.append("no glyph colours in the toolbar")
if count(rects['status'], glyph) != 0:
    errors.append("glyph colours in the status bar")
if errors:
    sys.exit("; ".join(errors))
print("bars in place:", rects)
PY

grep -q '^cap $' "$report" || { echo "CAP lit before Caps Lock"; cat "$report"; exit 1; }
xdotool key --window "$window" Caps_Lock 2>/dev/null || xdotool key Caps_Lock
wait_report '^cap CAP$'
xdotool key --window "$window" Caps_Lock 2>/dev/null || xdotool key Caps_Lock
wait_report '^cap $'
echo "CAP follows Caps Lock"
