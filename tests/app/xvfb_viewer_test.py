#!/usr/bin/env python3
"""The real viewer under Xvfb with openbox, driven as a user would with xdotool: without a file the
main window comes up empty; a bitmap on the command line shows at one pixel per pixel and heads the
recent-file list, for every depth; a text file gives its message and the program ends without a
main window; Copy and Paste meet xclip; and /pt prints into a PDF whose picture fills the page's
width. Exits 77 (skipped) where the X tools are missing.

Usage: xvfb_viewer_test.py PIXMORA SOURCE_DIR
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

VIEWER, SOURCE = sys.argv[1], sys.argv[2]
sys.path.insert(0, os.path.join(SOURCE, "tools"))
import xwd_to_png  # noqa: E402

SAMPLES = ["checker-1bpp.bmp", "bars-4bpp.bmp", "ramp-8bpp.bmp", "gradient-16bpp.bmp", "rings-24bpp.bmp",
           "plasma-32bpp.bmp"]
failures = []


def check(ok, what):
    print(("ok: " if ok else "FAILED: ") + what)
    if not ok:
        failures.append(what)


def read_bmp(path):
    """The picture of an uncompressed .BMP as rows of (r, g, b), top row first."""
    data = open(path, "rb").read()
    off_bits = struct.unpack_from("<I", data, 10)[0]
    header_size, width, height, _, bits = struct.unpack_from("<IiiHH", data, 14)
    colors = []
    if bits <= 8:
        table = 14 + header_size
        used = struct.unpack_from("<I", data, 46)[0] or (1 << bits)
        for i in range(used):
            b, g, r, _ = data[table + 4 * i: table + 4 * i + 4]
            colors.append((r, g, b))
    stride = (width * bits + 31) // 32 * 4
    rows = []
    for y in range(abs(height)):
        line = data[off_bits + y * stride: off_bits + (y + 1) * stride]
        row = []
        for x in range(width):
            if bits <= 8:
                bit = x * bits
                index = (line[bit // 8] >> (8 - bits - bit % 8)) & ((1 << bits) - 1)
                row.append(colors[index])
            elif bits == 16:
                w = struct.unpack_from("<H", line, 2 * x)[0]
                r, g, b = (w >> 10) & 31, (w >> 5) & 31, w & 31
                # The display shows each 5-bit channel spread evenly over 0 to 255.
                row.append(tuple((c * 255 + 15) // 31 for c in (r, g, b)))
            else:
                step = bits // 8
                b, g, r = line[step * x: step * x + 3]
                row.append((r, g, b))
        rows.append(row)
    if height > 0:
        rows.reverse()
    return rows


def screenshot(work):
    path = os.path.join(work, "screen.xwd")
    with open(path, "wb") as out:
        subprocess.run(["xwd", "-silent", "-root"], stdout=out, check=True)
    width, height, rows = xwd_to_png.read_xwd(open(path, "rb").read())
    return [[tuple(row[3 * x: 3 * x + 3]) for x in range(width)] for row in rows]


def find_picture(screen, picture):
    """Where the picture stands one to one on the screen, or None."""
    first = picture[0]
    w = len(first)
    for y in range(len(screen) - len(picture) + 1):
        line = screen[y]
        for x in range(len(line) - w + 1):
            if line[x] == first[0] and line[x: x + w] == first:
                if all(screen[y + j][x: x + w] == picture[j] for j in range(len(picture))):
                    return x, y
    return None


def wait_for(predicate, seconds=10.0):
    end = time.time() + seconds
    while time.time() < end:
        value = predicate()
        if value:
            return value
        time.sleep(0.1)
    return None


def windows(name):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name], capture_output=True, text=True)
    return found.stdout.split()


def start(env, *args):
    return subprocess.Popen([VIEWER, *args], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def stop(proc):
    proc.terminate()
    try:
        proc.wait(5)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def main():
    for tool in ("Xvfb", "openbox", "xdotool", "xwd"):
        if shutil.which(tool) is None:
            print(tool + " is missing: skipped")
            return 77
    work = tempfile.mkdtemp()
    display = next(n for n in range(150, 250) if not os.path.exists("/tmp/.X%d-lock" % n))
    xvfb = subprocess.Popen(["Xvfb", ":%d" % display, "-noreset", "-nolisten", "tcp", "-screen", "0", "1024x768x24"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.environ["DISPLAY"] = ":%d" % display
    helpers = [xvfb]
    try:
        wait_for(lambda: subprocess.run(["xdotool", "getdisplaygeometry"], capture_output=True).returncode == 0)
        helpers.append(subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        time.sleep(0.3)
        env = dict(os.environ, HOME=work, XDG_CONFIG_HOME=os.path.join(work, ".config"), XDG_RUNTIME_DIR=work,
                   QT_QPA_PLATFORM="xcb")
        env.pop("PIXMORA_PALETTE_DISPLAY", None)

        # No file: the main window with its title alone, no document window, nothing asked.
        proc = start(env)
        shown = wait_for(lambda: windows("^Pixmora$"))
        check(shown is not None and proc.poll() is None and not windows(" - "), "without a file the main window comes up empty")
        stop(proc)

        # Each depth: the picture on screen is the file's, one pixel per pixel, and heads the list.
        for name in SAMPLES:
            path = os.path.join(SOURCE, "samples", name)
            proc = start(env, path)
            shown = wait_for(lambda: windows("^Pixmora - " + name))
            time.sleep(0.5)
            picture = read_bmp(path)
            where = find_picture(screenshot(work), picture) if shown else None
            check(where is not None, name + " shows one to one")
            stop(proc)
            ini = os.path.join(work, ".config", "Pixmora", "Pixmora.ini")
            text = open(ini).read() if os.path.exists(ini) else ""
            check("File1=" + path in text, name + " heads the recent-file list")

        # A text file: the message, then the program ends without its main window.
        text_file = os.path.join(work, "notes.bmp")
        open(text_file, "w").write("These are notes, not a bitmap.\n")
        proc = start(env, text_file)
        box = wait_for(lambda: windows("^Pixmora$"))
        check(box is not None and not windows("^Pixmora - "), "a text file shows a message box and no main window")
        if box:
            subprocess.run(["xdotool", "windowactivate", "--sync", box[0], "key", "Return"])
        try:
            proc.wait(10)
            check(True, "the program ends after the message")
        except subprocess.TimeoutExpired:
            check(False, "the program ends after the message")
            stop(proc)

        # Printing to a printer the system does not know: its message, and a failure's exit status.
        proc = start(env, "/pt", os.path.join(SOURCE, "samples", "rings-24bpp.bmp"), "NoSuchPrinter", "d", "p")
        box = wait_for(lambda: windows("^Pixmora$"))
        check(box is not None, "an unknown printer shows a message box")
        if box:
            subprocess.run(["xdotool", "windowactivate", "--sync", box[0], "key", "Return"])
        try:
            check(proc.wait(10) == 1, "a failed command-line print ends with status 1")
        except subprocess.TimeoutExpired:
            check(False, "the program ends after the printer message")
            stop(proc)

        # Copy to xclip, then paste a picture from xclip.
        if shutil.which("xclip") is not None:
            rings = os.path.join(SOURCE, "samples", "rings-24bpp.bmp")
            plasma = os.path.join(SOURCE, "samples", "plasma-32bpp.bmp")
            proc = start(env, rings)
            main = wait_for(lambda: windows("^Pixmora - rings"))
            if main:
                subprocess.run(["xdotool", "windowactivate", "--sync", main[0], "key", "ctrl+c"])
                time.sleep(0.5)
                copied = subprocess.run(["xclip", "-selection", "clipboard", "-t", "image/bmp", "-o"],
                                        capture_output=True, timeout=10).stdout
                copied_path = os.path.join(work, "copied.bmp")
                open(copied_path, "wb").write(copied)
                check(copied[:2] == b"BM" and read_bmp(copied_path) == read_bmp(rings), "Copy puts the picture on xclip")
                feeder = subprocess.Popen(["xclip", "-selection", "clipboard", "-t", "image/bmp", "-i", plasma],
                                          stderr=subprocess.DEVNULL)
                feeder.wait(10)
                time.sleep(0.3)
                subprocess.run(["xdotool", "windowactivate", "--sync", main[0], "key", "ctrl+v"])
                time.sleep(0.8)
                check(find_picture(screenshot(work), read_bmp(plasma)) is not None, "Paste shows the picture from xclip")
            else:
                check(False, "the viewer shows its window for the clipboard")
            stop(proc)
        else:
            print("xclip is missing: clipboard scenario skipped")

        # Printing from the command line into a PDF: a wide picture fills the page's width.
        if shutil.which("pdftoppm") is not None:
            pdf = os.path.join(work, "rings.pdf")
            rings = os.path.join(SOURCE, "samples", "rings-24bpp.bmp")
            result = subprocess.run([VIEWER, "/pt", rings, "PDF", "PDF", pdf], env=env, timeout=30,
                                    capture_output=True)
            check(result.returncode == 0 and os.path.exists(pdf), "/pt writes the PDF")
            if os.path.exists(pdf):
                subprocess.run(["pdftoppm", "-r", "36", "-singlefile", pdf, os.path.join(work, "page")], check=True)
                data = open(os.path.join(work, "page.ppm"), "rb").read()
                parts = data.split(b"\n", 3)
                width, height = map(int, parts[1].split())
                pixels = parts[3]
                rows = [y for y in range(height)
                        if any(pixels[3 * (y * width + x): 3 * (y * width + x) + 3] != b"\xff\xff\xff"
                               for x in range(0, width, 4))]
                cols = [x for x in range(width) if pixels[3 * (rows[0] * width + x): 3 * (rows[0] * width + x) + 3] != b"\xff\xff\xff"] if rows else []
                # The picture is 101 x 67: it spans the page's width from the top-left corner.
                ok = bool(rows) and rows[0] == 0 and cols and cols[0] == 0 and cols[-1] >= width - 2
                expected = round(width * 67 / 101)
                ok = ok and abs((rows[-1] + 1) - expected) <= 2
                check(ok, "the printed picture fills the page's width in its proportions")
        else:
            print("pdftoppm is missing: printing scenario skipped")
    finally:
        for proc in reversed(helpers):
            stop(proc)
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
