#!/usr/bin/env python3
"""The real viewer on Wayland (QT_QPA_PLATFORM=wayland) under weston.

On weston's headless backend at output scale 2: the main window and the document window come up
and the picture shows one picture pixel per device pixel (weston-screenshooter); /pt prints into a
PDF. A headless weston has no seat (no keyboard, no pointer, hence no clipboard), so the rest runs
under weston's X11 backend nested in Xvfb, whose seat xdotool drives: Copy gives the picture to
wl-paste, Paste takes one from wl-copy, the Edit menu runs its Copy, the toolbar shows, and the lock
keys change nothing but their panes (no message, no crash). Then a picture of random pixels large
enough that its PNG takes seconds to make: while wl-paste waits for that PNG the window still opens
its menu at once, and the PNG and the BMP that wl-paste gets hold the picture exactly.
Exits 77 (skipped) where weston, wl-clipboard, Qt's Wayland platform or the X tools are missing.

Usage: wayland_viewer_test.py PIXMORA SOURCE_DIR
"""
import glob
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

from xvfb_session import Checks, Session, find_picture, missing_tools, read_bmp, stop, wait_for

VIEWER, SOURCE = sys.argv[1], os.path.abspath(sys.argv[2])
RINGS = os.path.join(SOURCE, "samples", "rings-24bpp.bmp")
PLASMA = os.path.join(SOURCE, "samples", "plasma-32bpp.bmp")
TOOLS = ("weston", "weston-screenshooter", "wl-copy", "wl-paste", "pdftoppm")
check = Checks()


def unfilter(kind, line, prev, channels):
    """A PNG row's filter undone in place, given the row above."""
    for i in range(len(line)):
        a = line[i - channels] if i >= channels else 0
        b, c = prev[i], prev[i - channels] if i >= channels else 0
        if kind == 1:
            line[i] = (line[i] + a) & 255
        elif kind == 2:
            line[i] = (line[i] + b) & 255
        elif kind == 3:
            line[i] = (line[i] + (a + b) // 2) & 255
        elif kind == 4:
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255


def read_png(path):
    """An 8-bit RGB or RGBA PNG (as weston-screenshooter writes) as rows of (r, g, b)."""
    data = open(path, "rb").read()
    pos, idat, width, height, channels = 8, b"", 0, 0, 3
    while pos < len(data):
        length, kind = struct.unpack_from(">I4s", data, pos)
        body = data[pos + 8: pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, color = struct.unpack_from(">IIBB", body)
            if depth != 8 or color not in (2, 6):
                raise ValueError("only 8-bit RGB and RGBA PNGs are read")
            channels = 3 if color == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev = [], bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1: (y + 1) * (stride + 1)])
        unfilter(kind, line, prev, channels)
        rows.append([tuple(line[x * channels: x * channels + 3]) for x in range(width)])
        prev = line
    return rows


class Weston:
    """A weston of its own: its own runtime folder and socket, no panel."""

    def __init__(self, *backend_args, debug=False):
        self.runtime = tempfile.mkdtemp(prefix="pixmora-wayland-")
        os.chmod(self.runtime, 0o700)
        config = os.path.join(self.runtime, "weston.ini")
        with open(config, "w") as ini:
            ini.write("[core]\nidle-time=0\n[shell]\npanel-position=none\nlocking=false\n")
        self.socket = "wayland-pixmora"
        args = ["weston", *backend_args, "--use-pixman", "--socket=" + self.socket, "--config=" + config]
        # The debug protocol lets weston-screenshooter take the screen; only this private weston has it.
        if debug:
            args.append("--debug")
        self.env = dict(os.environ, XDG_RUNTIME_DIR=self.runtime, WAYLAND_DISPLAY=self.socket,
                        QT_QPA_PLATFORM="wayland", HOME=self.runtime,
                        XDG_CONFIG_HOME=os.path.join(self.runtime, ".config"))
        self.env.pop("PIXMORA_PALETTE_DISPLAY", None)
        self.proc = subprocess.Popen(args, env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.helpers = []

    def ready(self):
        return wait_for(lambda: self.proc.poll() is None and os.path.exists(os.path.join(self.runtime, self.socket)), 15)

    def start(self, *args):
        proc = subprocess.Popen([VIEWER, *args], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.helpers.append(proc)
        return proc

    def run(self, *args, data=None):
        return subprocess.run(list(args), env=self.env, input=data, capture_output=True, timeout=30)

    def offer(self, *args, data):
        """wl-copy kept in the foreground, so that it is ours to end."""
        proc = subprocess.Popen(["wl-copy", "--foreground", *args], env=self.env, stdin=subprocess.PIPE,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        proc.stdin.write(data)
        proc.stdin.close()
        self.helpers.append(proc)

    def pasted(self, kind):
        result = self.run("wl-paste", "--no-newline", "--type", kind)
        return result.stdout if result.returncode == 0 else b""

    def screenshot(self):
        folder = tempfile.mkdtemp(dir=self.runtime)
        subprocess.run(["weston-screenshooter"], env=self.env, cwd=folder, capture_output=True, timeout=30)
        shots = glob.glob(os.path.join(folder, "*.png"))
        rows = read_png(shots[0]) if shots else [[(0, 0, 0)]]
        shutil.rmtree(folder, ignore_errors=True)
        return rows

    def close(self):
        for proc in reversed(self.helpers):
            if proc.poll() is None:
                stop(proc)
        stop(self.proc)
        shutil.rmtree(self.runtime, ignore_errors=True)


def same_picture(data, path):
    scratch = tempfile.NamedTemporaryFile(suffix=".bmp", delete=False)
    scratch.write(data)
    scratch.close()
    try:
        return data[:2] == b"BM" and read_bmp(scratch.name) == read_bmp(path)
    except (struct.error, IndexError, ValueError):
        return False
    finally:
        os.unlink(scratch.name)


def find_glyph(screen, glyph):
    """Where a toolbar glyph stands on the screen, its light grey being the button's face."""
    grey = (192, 192, 192)
    marks = [(x, y, c) for y, row in enumerate(glyph) for x, c in enumerate(row) if c != grey]
    if not marks:
        return None
    x0, y0, c0 = marks[0]
    for y in range(len(screen) - len(glyph)):
        line = screen[y + y0]
        for x in range(len(line) - len(glyph[0])):
            if line[x + x0] == c0 and all(screen[y + gy][x + gx] == c for gx, gy, c in marks):
                return x, y
    return None


def write_random_bmp(path, width, height):
    """A bottom-up 24-bit .BMP of random pixels (width a multiple of 4: no row padding)."""
    body = os.urandom(width * 3 * height)
    header = struct.pack("<2sIHHI", b"BM", 54 + len(body), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(body), 2835, 2835, 0, 0)
    open(path, "wb").write(header + info + body)
    return body


def bmp_pixels(data):
    """(width, height, bit count, pixel bytes) of .BMP file bytes."""
    offset, = struct.unpack_from("<I", data, 10)
    width, height, _, bits = struct.unpack_from("<iiHH", data, 18)
    return width, height, bits, data[offset:]


def png_check(data, width, height, top_rows):
    """Whether PNG file bytes are whole (each chunk's CRC, the compressed stream to its end) and
    hold an 8-bit RGB picture of this size whose first rows are top_rows (bytes of r, g, b)."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        return False
    stride = 3 * width
    view, pos, ihdr, ended = memoryview(data), 8, None, False
    inflater, head, inflated = zlib.decompressobj(), bytearray(), 0
    while pos + 12 <= len(data) and not ended:
        length, kind = struct.unpack_from(">I4s", data, pos)
        body = view[pos + 8: pos + 8 + length]
        if len(body) != length or struct.unpack_from(">I", data, pos + 8 + length)[0] != zlib.crc32(body, zlib.crc32(kind)):
            return False
        if kind == b"IHDR":
            ihdr = struct.unpack_from(">IIBBBBB", body)
        elif kind == b"IDAT":
            piece = inflater.decompress(body)
            inflated += len(piece)
            head += piece[: len(top_rows) * (stride + 1) - len(head)]
        ended = kind == b"IEND"
        pos += 12 + length
    if not ended or ihdr is None or ihdr[:4] != (width, height, 8, 2) or ihdr[6] != 0:
        return False
    if not inflater.eof or inflated != height * (stride + 1):
        return False
    prev = bytearray(stride)
    for y, expected in enumerate(top_rows):
        kind, line = head[y * (stride + 1)], bytearray(head[y * (stride + 1) + 1: (y + 1) * (stride + 1)])
        unfilter(kind, line, prev, 3)
        if line != expected:
            return False
        prev = line
    return True


def describe(copied):
    """What wl-paste got instead, for a failed check."""
    if same_picture(copied, PLASMA):
        return ""
    return " (got %d bytes%s)" % (len(copied), ", the first sample" if same_picture(copied, RINGS) else "")


def start_on_rings(weston, screenshot, what):
    """The viewer started on a sample once weston is up, and where the sample shows one to one."""
    if not check(weston.ready(), what + ": weston starts"):
        return None, None
    viewer = weston.start(RINGS)
    rings = read_bmp(RINGS)
    return viewer, wait_for(lambda: find_picture(screenshot(), rings), 20)


def headless_checks():
    weston = Weston("--backend=headless-backend.so", "--width=640", "--height=480", "--scale=2", debug=True)
    try:
        viewer, where = start_on_rings(weston, weston.screenshot, "headless")
        if viewer is None:
            return
        check(where is not None and viewer.poll() is None,
              "headless, scale 2: the windows come up and the picture shows one pixel per device pixel")
        stop(viewer)

        pdf = os.path.join(weston.runtime, "rings.pdf")
        proc = subprocess.run([VIEWER, "/pt", RINGS, "PDF", "PDF", pdf], env=weston.env, capture_output=True, timeout=60)
        made = proc.returncode == 0 and os.path.exists(pdf)
        if check(made, "headless: /pt writes the PDF"):
            page = os.path.join(weston.runtime, "page")
            subprocess.run(["pdftoppm", "-r", "18", "-singlefile", pdf, page], check=True)
            data = open(page + ".ppm", "rb").read().split(b"\n", 3)
            width = int(data[1].split()[0])
            first_row = data[3][: 3 * width]
            check(first_row[:3] != b"\xff\xff\xff" and first_row[-3:] != b"\xff\xff\xff",
                  "headless: the printed picture spans the page's width from its corner")
    finally:
        weston.close()


def seat_checks():
    # Without a window manager the compositor's window alone takes the pointer and the keyboard.
    with Session(VIEWER, size="1024x768x24", window_manager=False) as session:
        weston = Weston("--backend=x11-backend.so", "--width=1024", "--height=768")
        try:
            viewer, where = start_on_rings(weston, session.screenshot, "nested in Xvfb")
            if not check(where is not None, "nested: the picture shows one to one"):
                return

            def focus():
                """A click in the picture gives the viewer the keyboard (wl-copy takes it a moment);
                the pointer then leaves, so that it hides no picture."""
                subprocess.run(["xdotool", "mousemove", str(where[0] + 5), str(where[1] + 5), "click", "1",
                                "mousemove", "1020", "760"])
                time.sleep(0.3)

            def copied_by(action):
                """What wl-paste gets as a bitmap once the action has run, tried again a few times:
                wl-paste itself takes the keyboard a moment, so it asks only after the viewer had
                time to act."""
                for _ in range(3):
                    action()
                    time.sleep(1)
                    data = wait_for(lambda: weston.pasted("image/bmp"), 3)
                    if data:
                        return data
                return b""

            def keys_to_viewer(*names):
                """The keys one by one, each given time to open what it opens (a menu) under load;
                a menu left open by a key that came too early is closed first."""
                focus()
                for name in ("Escape", *names):
                    subprocess.run(["xdotool", "key", name])
                    time.sleep(0.7)

            copied = copied_by(lambda: keys_to_viewer("ctrl+c"))
            check(same_picture(copied, RINGS), "Copy gives the picture to wl-paste")

            weston.offer("--type", "image/bmp", data=open(PLASMA, "rb").read())
            wait_for(lambda: weston.pasted("image/bmp") == open(PLASMA, "rb").read(), 10)
            plasma = read_bmp(PLASMA)

            def paste():
                """Pastes until the picture shows: the viewer hears of the new offer only once it
                has the keyboard again, which under load may come after the first paste."""
                focus()
                subprocess.run(["xdotool", "key", "ctrl+v"])
                return wait_for(lambda: find_picture(session.screenshot(), plasma), 3)

            check(wait_for(paste, 20) is not None, "Paste shows the picture that wl-copy offers")

            # The Edit menu's Copy, from the keyboard, once another program's text holds the clipboard.
            weston.offer("--type", "text/plain", data=b"not a picture")
            wait_for(lambda: weston.pasted("text/plain") == b"not a picture", 10)
            copied = copied_by(lambda: keys_to_viewer("alt+e", "c"))
            check(same_picture(copied, PLASMA), "the Edit menu's Copy gives the picture to wl-paste" + describe(copied))

            # The toolbar, found by its Copy button's glyph.
            toolbar = read_bmp(os.path.join(SOURCE, "res", "toolbar.bmp"))
            copy_glyph = [row[4 * 16: 5 * 16] for row in toolbar]
            check(find_glyph(session.screenshot(), copy_glyph) is not None, "the toolbar shows its Copy button")

            # Wayland does not tell a program the lock state: the panes follow what is pressed
            # here, and nothing else happens.
            subprocess.run(["xdotool", "key", "--delay", "100", "Caps_Lock", "Num_Lock", "Caps_Lock", "Num_Lock"])
            time.sleep(1)
            check(viewer.poll() is None and find_picture(session.screenshot(), plasma) is not None,
                  "the lock keys leave the viewer running and its window as it was")
            stop(viewer)
            large_copy_checks(weston, session)
        finally:
            weston.close()


# Random pixels, so that the PNG takes seconds to make (about 2 s here) and the time the window
# takes to answer stands clear of it.
LARGE_WIDTH, LARGE_HEIGHT = 6000, 5000


def large_copy_checks(weston, session, width=LARGE_WIDTH, height=LARGE_HEIGHT):
    """The checks of a large picture; returns, in seconds after wl-paste started, when Page Down
    was pressed, when the picture scrolled and when wl-paste ended (None: not seen)."""
    path = os.path.join(weston.runtime, "random.bmp")
    body = write_random_bmp(path, width, height)
    stride = 3 * width

    def top_row(y):
        """The picture's row y from the top as r, g, b."""
        row = body[(height - 1 - y) * stride: (height - y) * stride]
        rgb = bytearray(stride)
        rgb[0::3], rgb[1::3], rgb[2::3] = row[2::3], row[1::3], row[0::3]
        return rgb

    corner = [[tuple(top_row(y)[3 * x: 3 * x + 3]) for x in range(24)] for y in range(24)]
    viewer = weston.start(path)
    where = wait_for(lambda: find_picture(session.screenshot(), corner), 30)
    if not check(where is not None, "large picture: the window shows it"):
        return None
    inside = [str(where[0] + 120), str(where[1] + 120)]

    def corner_shown():
        width, _, data = session.raw_screen()
        for y in range(len(corner)):
            at = 4 * ((where[1] + y) * width + where[0])
            row = data[at: at + 4 * len(corner[y])]
            if [(row[i + 2], row[i + 1], row[i]) for i in range(0, len(row), 4)] != corner[y]:
                return False
        return True

    def copy():
        subprocess.run(["xdotool", "mousemove", *inside, "click", "1", "key", "ctrl+c"])
        return wait_for(lambda: b"image/png" in weston.run("wl-paste", "--list-types").stdout, 5)

    # wl-copy's offers no PNG: the one that does is ours.
    if not check(wait_for(copy, 30), "large picture: Copy offers it"):
        return None

    # While wl-paste waits for the PNG, Page Down scrolls the picture: the window answers. wl-paste
    # takes the keyboard a moment: the key goes once the screen has shown that, after a click that
    # gives the keyboard back, and again where it went astray.
    png_file = os.path.join(weston.runtime, "random.png")

    def settled():
        """The screen once it stays as it is for a moment."""
        first = session.raw_screen()
        time.sleep(0.3)
        return first if session.raw_screen() == first else None

    before = wait_for(settled, 10)
    with open(png_file, "wb") as out:
        start = time.time()
        reader = subprocess.Popen(["wl-paste", "--no-newline", "--type", "image/png"], env=weston.env, stdout=out)
        wait_for(lambda: session.raw_screen() != before, 3)
        pressed = scrolled = ended = None
        while time.time() - start < 60 and (scrolled is None or ended is None):
            if scrolled is None and (pressed is None or time.time() - start - pressed > 1.5):
                pressed = time.time() - start
                subprocess.run(["xdotool", "mousemove", *inside, "click", "1", "key", "Next"])
            if scrolled is None and not corner_shown():
                scrolled = time.time() - start
            if ended is None and reader.poll() is not None:
                ended = time.time() - start
        reader.wait(30)
    print("large picture: Page Down at %.2f s, scrolled at %s s, wl-paste done at %s s" % (pressed, scrolled, ended))
    check(scrolled is not None and ended is not None and scrolled - pressed < (ended - pressed) / 2,
          "large picture: the window scrolls while wl-paste waits for the PNG")
    png = open(png_file, "rb").read()
    check(reader.returncode == 0 and png_check(png, width, height, [top_row(y) for y in range(4)]),
          "large picture: the PNG that wl-paste gets is whole and holds the picture (%d bytes)" % len(png))
    bmp = weston.pasted("image/bmp")
    check(bmp[:2] == b"BM" and bmp_pixels(bmp) == (width, height, 24, body),
          "large picture: the BMP that wl-paste gets holds it exactly (%d bytes)" % len(bmp))

    # Our own Copy pasted back: served from our own data, the window goes on answering.
    subprocess.run(["xdotool", "mousemove", *inside, "click", "1", "key", "ctrl+v"])
    time.sleep(1)
    subprocess.run(["xdotool", "key", "ctrl+Home"])
    check(wait_for(corner_shown, 10) and viewer.poll() is None,
          "large picture: pasting our own Copy keeps the picture and the window answering")

    # A reader that stops reading our BMP holds no claim on the clipboard: once another program
    # takes it, Paste takes that program's picture, not ours.
    stalled = subprocess.Popen(["wl-paste", "--no-newline", "--type", "image/bmp"], env=weston.env,
                               stdout=subprocess.PIPE)
    try:
        time.sleep(1)
        weston.offer("--type", "image/bmp", data=open(PLASMA, "rb").read())
        wait_for(lambda: weston.pasted("image/bmp") == open(PLASMA, "rb").read(), 10)
        plasma = read_bmp(PLASMA)

        def paste():
            subprocess.run(["xdotool", "mousemove", *inside, "click", "1", "key", "ctrl+v"])
            return wait_for(lambda: find_picture(session.screenshot(), plasma), 3)

        check(wait_for(paste, 20) is not None,
              "large picture: with a reader stalled on our BMP, Paste takes another program's picture")
    finally:
        stalled.kill()
        stalled.wait()
    stop(viewer)
    return pressed, scrolled, ended


def main():
    missing = missing_tools() + [t for t in TOOLS if shutil.which(t) is None]
    if not glob.glob("/usr/lib/*/qt6/plugins/platforms/libqwayland-*.so"):
        missing.append("qt6-wayland")
    if missing:
        print(", ".join(missing) + " missing: skipped")
        return 77
    headless_checks()
    seat_checks()
    return 1 if check.failures else 0


if __name__ == "__main__":
    sys.exit(main())
